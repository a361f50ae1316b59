// The options of one source item (a table or a query) with the parts they are
// made of: the source schema, the table name, the query text and the list of
// chosen items. A source item keeps the source's column names and up to 10
// sample rows, the choice of columns (0-based positions into the column
// names) and the table structure of the source; it composes the statement the
// reader runs.
// Invariants: after PrepareConvert every selected position is a valid index
// into ColumnNames and the selection is never empty while there are columns;
// the sample rows never exceed SampleRowLimit rows.
#pragma once

#include "db/UFilterDataReader.h"
#include "db/UTableStruct.h"
#include "session/UDataConvertModel.h"

#include <memory>
#include <string>
#include <vector>

class TDBObjectFactory;
class TDBHelper;
class TDBReader;

// What the reader of a source item is told to read.
struct TSourceReaderSettings {
    std::string SourceType;  // "Table" or "Query"
    std::string Schema;
    std::string Table;
    std::string Statement;
};

// The source side's database object set when one is published and connected.
TDBObjectFactory* ConnectedSourceDB();

class TSourceSchemaOptions : public TDataConvertModel {
public:
    BM_CLASS_NAME(TSourceSchemaOptions)
    TSourceSchemaOptions();

    std::string Schema;
    bool ShowViews = false;
    std::vector<std::string> Objects;

    void RefreshObjects();
    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
};

class TSourceTableOptions : public TDataConvertModel {
public:
    BM_CLASS_NAME(TSourceTableOptions)
    std::string Table;
    std::string Schema;
    bool ShowViews = false;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
};

class TSourceQueryOptions : public TDataConvertModel {
public:
    BM_CLASS_NAME(TSourceQueryOptions)
    std::string Sql;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
};

class TSourceItemsOptions : public TDataConvertModel {
public:
    BM_CLASS_NAME(TSourceItemsOptions)
    std::vector<std::string> Items;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
};

class TSourceOptions : public TDataConvertModel {
public:
    BM_CLASS_NAME(TSourceOptions)
    static constexpr int SampleRowLimit = 10;

    TSourceOptions();
    ~TSourceOptions() override;

    std::string SetType = "SetType1To1";
    std::string ItemName;
    std::string ItemCaption;
    bool MapColumns = false;
    std::vector<int> SelectedColumns;
    std::vector<std::string> ColumnNames;
    TSampleRows SampleRows;
    TSourceReaderSettings Reader;
    std::unique_ptr<TDBTableStruct> TableStruct;

    virtual void CreateTableStruct();
    // The settings the row loop's reader runs with.
    virtual const TSourceReaderSettings& DataReader() const { return Reader; }
    // The reader of the source side, made once through the source convert
    // object set and told Reader's settings; a query source whose selected
    // columns are not all of its columns hands out a column window over it.
    TDataReader* GetDataReader();
    std::unique_ptr<TDBReader> DBReader;
    TPartColumnDataReaderAdapter ReaderAdapter;
    std::vector<std::string> ReaderColumns;
    virtual void PrepareReader() = 0;
    virtual void PrepareReaderAllColumns() = 0;
    virtual void FillTableStruct() = 0;
    virtual void ValidateColumns();
    virtual bool CanMapColumns() const { return true; }
    virtual void BeforePrepare() {}
    virtual void RefreshTableStruct() { FillTableStruct(); }
    virtual std::string GetItemDescription() const = 0;
    virtual std::string GetItemName() const = 0;
    virtual void SetItemName(const std::string& name) = 0;
    virtual void SetSchema(const std::string& schema) {}

    // Reads the column names and the sample rows.
    void AfterLoad() override;
    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    std::string Describe() const override;

    void PrepareConvert();
    int SelectedColumnCount() const { return static_cast<int>(SelectedColumns.size()); }
    int OriginColumnCount() const { return static_cast<int>(ColumnNames.size()); }
    std::vector<std::string> SelectedColumnNames() const;
    void SelectAllColumns();
    // True when the reader delivers exactly the selected columns in order
    // without an adapter between.
    bool ReadsAllColumns() const;
    // For each given origin column, the first value of the whole source that
    // is neither empty nor "N/A" (empty when there is none): detection that
    // found nothing in the sample rows learns from these. Rows whose values
    // cannot be read are passed over, as the sample passes them.
    std::vector<std::string> FirstFilledValues(const std::vector<int>& columns);

protected:
    // Opens the reader asking for its first SampleRowLimit rows (the
    // dialect limits a table's statement) and keeps them with the column
    // names.
    void ReadSample();
    // DBReader, made on first use, told Reader's settings.
    TDBReader& BoundReader();
};

class TTableSourceOptions : public TSourceOptions {
public:
    BM_CLASS_NAME(TTableSourceOptions)
    TTableSourceOptions();
    ~TTableSourceOptions() override;

    std::unique_ptr<TSourceSchemaOptions> SchemaOptions;
    std::unique_ptr<TSourceTableOptions> TableOptions;
    std::vector<std::string> SelectedFields;
    std::unique_ptr<TDBHelper> DBHelper;

    std::vector<std::string> SelectedFieldNames() const;
    std::string QualifiedName() const;
    virtual std::string GetSelectSql() const;

    void PrepareReader() override;
    void PrepareReaderAllColumns() override;
    void FillTableStruct() override;
    std::string GetItemDescription() const override;
    std::string GetItemName() const override;
    void SetItemName(const std::string& name) override;
    void SetSchema(const std::string& schema) override;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    std::string Describe() const override;
};

class TQuerySourceOptions : public TSourceOptions {
public:
    BM_CLASS_NAME(TQuerySourceOptions)
    TQuerySourceOptions();
    ~TQuerySourceOptions() override;

    std::unique_ptr<TSourceQueryOptions> QueryOptions;

    // The query trimmed, without one trailing ";".
    std::string Statement() const;
    void PrepareReader() override;
    void PrepareReaderAllColumns() override;
    void FillTableStruct() override;
    std::string GetItemDescription() const override;
    std::string GetItemName() const override { return "Data"; }
    void SetItemName(const std::string& name) override {}

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    std::string Describe() const override;
};

// Texts of the session keys shared by source and item map options.
namespace sessionkeys {
// Number: true when not zero; "True"/"False" in any case; else raises
// "'" + text + "' is not a valid boolean value".
bool StrToBool(const std::string& text);
std::vector<std::string> Split(const std::string& text, char sep);
// "{<br>}" stands for a line break in one-line values.
std::string EncodeLines(const std::string& text);
std::string DecodeLines(const std::string& text);
// The names of the entries of a "TableMaps" text whose flag is true, as
// (source, dest) pairs; "#" stands for ";" when the text has no ";".
std::vector<std::pair<std::string, std::string>> ReadTableMaps(const std::string& text);
}  // namespace sessionkeys
