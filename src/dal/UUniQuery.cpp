/*
 * Attach takes a provider cursor, builds one field per column definition and fetches the first
 * row, so Eof is already true for an empty result. TUniQuery prepares its statement only when
 * first run, through the connection's provider, and each run closes any open result first.
 * TUniMetaData opens a cursor of catalogue rows the same way.
 */
#include "dal/UUniQuery.h"

#include "dal/UDASqlText.h"
#include "dal/UUniConnection.h"

#include <stdexcept>
#include <strings.h>

void TUniDataSet::Attach(std::unique_ptr<TDACursor> cursor) {
    FCursor = std::move(cursor);
    FFields.clear();
    FRecordCount = 0;
    FEof = false;
    // Every field starts Null until the first fetch.
    for (const TDAFieldDef& d : FCursor->Fields()) FFields.push_back({d, TDAValue::Null()});
    Next();
}

void TUniDataSet::Next() {
    if (!FCursor || FEof) return;
    // At the end of the rows every field becomes Null, and later Next calls do nothing.
    if (!FCursor->Fetch(FRow)) {
        FEof = true;
        for (TDAField& f : FFields) f.Value = TDAValue::Null();
        return;
    }
    ++FRecordCount;
    for (size_t i = 0; i < FFields.size(); ++i)
        FFields[i].Value = i < FRow.size() ? std::move(FRow[i]) : TDAValue::Null();
}

void TUniDataSet::Close() {
    // The fields and the row count stay readable after closing.
    FCursor.reset();
    FEof = true;
}

TDAField* TUniDataSet::FindField(const std::string& name) {
    for (TDAField& f : FFields)
        if (strcasecmp(f.Def.Name.c_str(), name.c_str()) == 0) return &f;
    return nullptr;
}

TDAField& TUniDataSet::FieldByName(const std::string& name) {
    if (TDAField* f = FindField(name)) return *f;
    throw std::runtime_error("Field '" + name + "' not found");
}

void TUniQuery::SetSQL(const std::string& sql) {
    Close();
    // Dropping the prepared statement makes the next run prepare the new text.
    UnPrepare();
    FSQL = sql;
    std::vector<TDAParam> params;
    for (const std::string& name : ParseParamNames(sql)) {
        TDAParam p;
        p.Name = name;
        // A value carries over by case-insensitive name, keeping the old spelling: :ID stays when
        // the new text writes :id.
        if (TDAParam* old = FindParam(name)) p = *old;
        params.push_back(std::move(p));
    }
    Params = std::move(params);
}

TDAParam* TUniQuery::FindParam(const std::string& name) {
    for (TDAParam& p : Params)
        if (strcasecmp(p.Name.c_str(), name.c_str()) == 0) return &p;
    return nullptr;
}

TDAParam& TUniQuery::ParamByName(const std::string& name) {
    if (TDAParam* p = FindParam(name)) return *p;
    throw std::runtime_error("Parameter '" + name + "' not found");
}

void TUniQuery::Prepare() {
    if (FStatement) return;
    if (!Connection) throw std::runtime_error("TUniQuery.Prepare Error No connection");
    auto statement = Connection->Impl().CreateStatement();
    std::vector<std::string> names;
    // Names go in Params order, the order that ExecuteArray's row values follow.
    for (const TDAParam& p : Params) names.push_back(p.Name);
    statement->Prepare(FSQL, names);
    FStatement = std::move(statement);
}

void TUniQuery::UnPrepare() { FStatement.reset(); }

void TUniQuery::Execute() {
    Close();
    Prepare();
    FRowsAffected = 0;
    auto cursor = FStatement->Execute(Params, FetchRows, FRowsAffected);
    // A statement without a result set leaves the data set closed, which Open turns into an error.
    if (cursor) Attach(std::move(cursor));
}

void TUniQuery::ExecuteArray(const std::vector<std::vector<TDAValue>>& rows, TDAArrayResult& result) {
    Close();
    Prepare();
    FStatement->ExecuteArray(Params, rows, result);
    FRowsAffected = result.RowsAffected;
}

void TUniQuery::ExecuteArrayUntilError(const std::vector<std::vector<TDAValue>>& rows, TDAArrayResult& result) {
    Close();
    Prepare();
    FStatement->ExecuteArrayUntilError(Params, rows, result);
    FRowsAffected = result.RowsAffected;
}

void TUniQuery::Open() {
    Execute();
    if (!Active()) throw std::runtime_error("Query does not return rows: " + FSQL);
}

void TUniQuery::Close() { TUniDataSet::Close(); }

void TUniMetaData::Open() {
    Close();
    if (!Connection) throw std::runtime_error("TUniMetaData.Open Error No connection");
    // The restrictions are handed to the provider together with the kind of catalogue rows.
    Attach(Connection->Impl().GetMetaData(MetaDataKind, Restrictions));
}
