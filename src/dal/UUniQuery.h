// Data sets of the data access layer. TUniDataSet walks a provider cursor
// forward only, holding one row; TUniQuery runs SQL with named parameters;
// TUniMetaData reads catalogue rows of one kind. The current row's values are
// valid until the next Next or Close.
#pragma once

#include "dal/UDAProvider.h"

#include <memory>
#include <string>
#include <vector>

class TUniConnection;

struct TDAField {
    TDAFieldDef Def;
    TDAValue Value;
    const std::string& Name() const { return Def.Name; }
    TFieldType DataType() const { return Def.DataType; }
    bool IsNull() const { return Value.IsNull; }
    const std::string& AsString() const { return Value.Data; }
};

class TUniDataSet {
public:
    explicit TUniDataSet(TUniConnection* connection = nullptr) : Connection(connection) {}
    virtual ~TUniDataSet() = default;
    TUniDataSet(const TUniDataSet&) = delete;
    TUniDataSet& operator=(const TUniDataSet&) = delete;

    TUniConnection* Connection;
    int FetchRows = 50;

    bool Active() const { return FCursor != nullptr; }
    bool Eof() const { return FEof; }
    void Next();
    virtual void Close();
    // Rows fetched so far; the total once Eof is reached.
    int64_t RecordCount() const { return FRecordCount; }

    size_t FieldCount() const { return FFields.size(); }
    TDAField& Field(size_t i) { return FFields.at(i); }
    const std::vector<TDAField>& Fields() const { return FFields; }
    // Case-insensitive; null when absent.
    TDAField* FindField(const std::string& name);
    // Raises "Field '" + name + "' not found" when absent.
    TDAField& FieldByName(const std::string& name);

protected:
    void Attach(std::unique_ptr<TDACursor> cursor);
    std::unique_ptr<TDACursor> FCursor;
    std::vector<TDAField> FFields;
    std::vector<TDAValue> FRow;
    bool FEof = true;
    int64_t FRecordCount = 0;
};

class TUniQuery : public TUniDataSet {
public:
    explicit TUniQuery(TUniConnection* connection = nullptr) : TUniDataSet(connection) {}

    // Setting the text closes the query and rebuilds the parameter list,
    // keeping the values of parameters whose names remain.
    void SetSQL(const std::string& sql);
    const std::string& SQL() const { return FSQL; }

    std::vector<TDAParam> Params;
    // Case-insensitive; raises "Parameter '" + name + "' not found".
    TDAParam& ParamByName(const std::string& name);
    TDAParam* FindParam(const std::string& name);

    void Prepare();
    bool Prepared() const { return FStatement != nullptr; }
    void UnPrepare();
    // Runs the statement; a result set stays open for reading.
    void Execute();
    // Runs a statement that must return rows.
    void Open();
    void Close() override;
    int64_t RowsAffected() const { return FRowsAffected; }
    // Runs the statement for every row of values at once: rows[i][j] is the
    // value of Params[j] in row i (Params give names and types). Rows that
    // fail are reported in the result, the others take effect.
    void ExecuteArray(const std::vector<std::vector<TDAValue>>& rows, TDAArrayResult& result);
    // The same, stopping at the first row that fails (see
    // TDAStatement::ExecuteArrayUntilError).
    void ExecuteArrayUntilError(const std::vector<std::vector<TDAValue>>& rows, TDAArrayResult& result);

private:
    std::string FSQL;
    std::unique_ptr<TDAStatement> FStatement;
    int64_t FRowsAffected = 0;
};

class TUniMetaData : public TUniDataSet {
public:
    explicit TUniMetaData(TUniConnection* connection = nullptr) : TUniDataSet(connection) {}
    std::string MetaDataKind;
    std::map<std::string, std::string> Restrictions;
    void Open();
};
