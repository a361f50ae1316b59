// The options of one destination item: the table a session writes into with
// its schema, load type, update key and SQL-file choice, and the destination
// fields that receive the source columns with their formats, NULLIF texts and
// per-field flags. The table options keep the destination table structure and
// choose the writer.
// Invariants: FieldFormats, NullIfValues and FlaggedFields only hold names of
// FieldNames; TableStruct is bound to the destination object set.
#pragma once

#include "db/UTableStruct.h"
#include "platform/UNameValueList.h"
#include "session/UDataConvertModel.h"

#include <memory>
#include <string>
#include <vector>

class TDBObjectFactory;
class TDBWriter;
class TSqlWriter;

// The destination side's database object set when one is published and connected.
TDBObjectFactory* ConnectedDestDB();

// One destination field.
struct TDestItemInfo {
    std::string Name;
    std::string Format;
    std::string NullIf;
    bool Flag = false;
};

class TDestSchemaOptions : public TDataConvertModel {
public:
    BM_CLASS_NAME(TDestSchemaOptions)
    TDestSchemaOptions();
    std::string Schema;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
};

class TDestTableOptions : public TDataConvertModel {
public:
    BM_CLASS_NAME(TDestTableOptions)
    static const std::vector<std::string>& LoadTypes();  // by number 0..3

    std::string Schema;
    std::string Table;
    std::string LoadType;
    std::string UpdateKey;
    std::string SaveToSqlFile;
    std::string SqlToSqlEncoding;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
};

class TDestBatchDBOptions : public TDataConvertModel {
public:
    BM_CLASS_NAME(TDestBatchDBOptions)
    std::string LoadType;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
};

class TDestOptions : public TDataConvertModel {
public:
    BM_CLASS_NAME(TDestOptions)
    TDestOptions();
    ~TDestOptions() override;

    std::vector<std::string> FieldNames;
    TNameValueList FieldFormats;
    TNameValueList NullIfValues;
    std::vector<std::string> FlaggedFields;
    TObject* DataWriter = nullptr;
    TDateFormatMatcher* DateFormatMatcher = nullptr;
    bool SharedWriter = false;
    bool IsFirstItem = false;
    bool IsLastItem = false;

    virtual void CreateWriters() {}
    virtual void FreeWriters() {}
    virtual void ChooseWriter() {}
    virtual bool HasDataToConvert() const { return true; }
    virtual std::string GetItemDescription() const = 0;
    virtual std::string GetItemName() const = 0;
    virtual void ResetFieldsAutoDetect() {}
    // Set by the N-item container when it applies an item.
    virtual void ApplyTarget(const std::string& schema, const std::string& table, const std::string& loadType) {}
    // Raises when the item cannot be prepared at all.
    virtual void PrepareDestination() {}

    void PrepareConvert();
    void ClearFields();
    void AddField(const TDestItemInfo& item);
    void AddFieldAsIs(const TDestItemInfo& item);
    std::string FieldName(int index) const;
    std::string FieldFormat(int index) const;
    std::string NullIfValue(int index) const;
    bool IsFlagged(int index) const;
    int FieldCount() const { return static_cast<int>(FieldNames.size()); }

    bool Equals(const TDataConvertModel& other) const override;

private:
    void AddEntry(const TDestItemInfo& item, bool keepFormat);
};

class TTableDestOptions : public TDestOptions {
public:
    BM_CLASS_NAME(TTableDestOptions)
    TTableDestOptions();
    ~TTableDestOptions() override;

    std::unique_ptr<TDestSchemaOptions> SchemaOptions;
    std::unique_ptr<TDestTableOptions> TableOptions;
    std::unique_ptr<TDBTableStruct> TableStruct;
    std::unique_ptr<TTableDateFormatMatcher> Matcher;
    std::unique_ptr<TDBWriter> DBWriter;
    // Writes the statements into the file of "SaveToSqlFile" instead of the
    // database; it is DataWriter exactly when WritesSqlFile is true.
    std::unique_ptr<TSqlWriter> SqlWriter;
    bool WritesSqlFile = false;

    void CreateWriters() override;
    void FreeWriters() override;
    void ChooseWriter() override;
    bool HasDataToConvert() const override { return TableOptions->LoadType != "Struct Only"; }
    std::string GetItemDescription() const override;
    std::string GetItemName() const override;
    void ResetFieldsAutoDetect() override;
    void ApplyTarget(const std::string& schema, const std::string& table, const std::string& loadType) override;
    void PrepareDestination() override;

    // Refreshes the table structure.
    void AfterLoad() override;
    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    std::string Describe() const override;

    // The "DestFields" text of the current fields.
    std::string FieldsText() const;
    // Reads a "DestFields" text; raises "TTableDestOptions.LoadFromFile, Parse Fields Error.".
    void ReadFieldsText(const std::string& text);
};
