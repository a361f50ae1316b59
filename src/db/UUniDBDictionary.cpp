/*
 * Lists a schema's tables or views by opening the "Tables" metadata for the current database, the
 * normalized schema and one table type, and hands out queries on the required connection.
 * GetConnectionName gives an empty text when no connection is bound.
 */
#include "db/UUniDBDictionary.h"

#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "db/UDBLogonOption.h"
#include "db/UDBUtils.h"

std::string TUniDBDictionary::GetConnectionName() const { return Connection ? GetConnectionNameOf(*Connection) : ""; }

std::unique_ptr<TUniQuery> TUniDBDictionary::NewQuery() const {
    return std::make_unique<TUniQuery>(&RequireConnection());
}

std::vector<std::string> TUniDBDictionary::GetTableNamesOfType(const std::string& schema, const std::string& type) {
    auto md = OpenMetaData(
        "Tables", {{"TABLE_CATALOG", GetDatabase()}, {"TABLE_SCHEMA", NormalizeName(schema)}, {"TABLE_TYPE", type}});
    std::vector<std::string> names;
    for (; !md->Eof(); md->Next()) {
        // Providers that ignore the type restriction still say the type.
        if (TDAField* t = md->FindField("TABLE_TYPE"); t && !t->IsNull() && UpperText(t->AsString()) != type) continue;
        // Names come in metadata order with no de-duplication. Rows without a TABLE_NAME field, or
        // with a null one, are skipped.
        if (TDAField* n = md->FindField("TABLE_NAME"); n && !n->IsNull()) names.push_back(n->AsString());
    }
    return names;
}

std::vector<std::string> TUniDBDictionary::GetTables(const std::string& schema) {
    return GetTableNamesOfType(schema, "TABLE");
}

std::vector<std::string> TUniDBDictionary::GetViews(const std::string& schema) {
    return GetTableNamesOfType(schema, "VIEW");
}
