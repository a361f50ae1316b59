#include "db/UDBFDBDictionary.h"

#include "dal/UDASqlText.h"
#include "dal/UUniQuery.h"
#include "db/UDBUtils.h"

void TDBFDBDictionary::ReadIndexes(const std::string& schema, const std::string& table, TTableInfo& info) {
    auto md = OpenMetaData("IndexColumns", {{"TABLE_SCHEMA", schema}, {"TABLE_NAME", table}});
    for (; !md->Eof(); md->Next()) {
        TDAField* f = md->FindField("COLUMN_NAME");
        if (!f || f->IsNull() || f->AsString().empty()) continue;
        const std::string column = f->AsString();
        info.IndexTypes.SetValue(column, "NON_UNIQUE");
        info.IndexColumns.SetValue(column, column);
    }
}

std::vector<std::string> TDBFDBDictionary::GetUniqueKeyColumns(const std::string& schema, const std::string& table) {
    TTableInfo info(schema, table);
    ReadIndexes(schema, table, info);
    std::vector<std::string> columns;
    for (const auto& item : info.IndexColumns.Items()) columns.push_back(item.second);
    return columns;
}

std::string TDBFDBDictionary::GetDropTableSql(const std::string& schema, const std::string& table) const {
    return "drop table " + QuoteName(table);
}

std::string TDBFDBDictionary::QuoteName(const std::string& name) const { return SqliteQuoteName(name); }
