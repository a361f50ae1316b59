/*
 * Reads a DBF folder's index catalogue into a table info and builds the dictionary answers on it.
 * ReadIndexes makes two catalogue passes. The first collects the tag names reported unique. The
 * second records each indexed column once: UNIQUE when any of its tags is in that set, else
 * NON_UNIQUE. GetUniqueKeyColumns runs ReadIndexes on a fresh table info and returns every column
 * recorded there.
 */
#include "db/UDBFDBDictionary.h"

#include "dal/UDASqlText.h"
#include "dal/UUniQuery.h"
#include "db/UDBUtils.h"
#include "db/UTableInfo.h"

#include <set>

void TDBFDBDictionary::ReadIndexes(const std::string& schema, const std::string& table, TTableInfo& info) {
    // Which tags promise unique values (Visual FoxPro candidate tags): the
    // catalogue reports them unique; an xBase UNIQUE tag is not.
    std::set<std::string> uniqueTags;
    {
        auto md = OpenMetaData("Indexes", {{"TABLE_SCHEMA", schema}, {"TABLE_NAME", table}});
        for (; !md->Eof(); md->Next()) {
            TDAField* name = md->FindField("INDEX_NAME");
            TDAField* unique = md->FindField("UNIQUE");
            // Rows without a tag name are skipped, and a missing or null UNIQUE field leaves the
            // tag non-unique.
            if (!name || name->IsNull()) continue;
            if (unique && !unique->IsNull() && TextToBool(unique->AsString())) uniqueTags.insert(name->AsString());
        }
    }
    auto md = OpenMetaData("IndexColumns", {{"TABLE_SCHEMA", schema}, {"TABLE_NAME", table}});
    for (; !md->Eof(); md->Next()) {
        TDAField* f = md->FindField("COLUMN_NAME");
        if (!f || f->IsNull() || f->AsString().empty()) continue;
        const std::string column = f->AsString();
        TDAField* tag = md->FindField("INDEX_NAME");
        const bool unique = tag && !tag->IsNull() && uniqueTags.count(tag->AsString()) > 0;
        // One index per column: unique when any tag on it is.
        if (unique || info.IndexTypes.Value(column).empty())
            info.IndexTypes.SetValue(column, unique ? "UNIQUE" : "NON_UNIQUE");
        // Entries are keyed by column name, so tags A (unique) and B on column X leave one entry
        // X, typed UNIQUE in either row order.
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
    // The schema is unused.
    return "drop table " + QuoteName(table);
}

std::string TDBFDBDictionary::QuoteName(const std::string& name) const { return SqliteQuoteName(name); }
