// The catalogue reader of a DBF folder: no schemas, no views; every index
// tag on one column becomes a one-column index named after its column,
// unique when the catalogue reports a tag on that column unique (a Visual
// FoxPro candidate tag), else non-unique; names are quoted with square
// brackets.
#pragma once

#include "db/UUniDBDictionary.h"

class TDBFDBDictionary : public TUniDBDictionary {
public:
    BM_CLASS_NAME(TDBFDBDictionary)
    void ReadIndexes(const std::string& schema, const std::string& table, TTableInfo& info) override;
    std::vector<std::string> GetSchemas() override { return {}; }
    std::string GetCurrentSchema() override { return ""; }
    std::vector<std::string> GetViews(const std::string& schema) override { return {}; }
    std::vector<std::string> GetUniqueKeyColumns(const std::string& schema, const std::string& table) override;
    std::string GetDropTableSql(const std::string& schema, const std::string& table) const override;

protected:
    std::string QuoteName(const std::string& name) const override;
};
