// The catalogue reader over the data access layer: tables and views from the
// metadata kind "Tables", fresh queries on the bound connection, and the
// connection name. Schemas remain the kind's own business.
#pragma once

#include "db/UDBDictionary.h"

class TUniQuery;

class TUniDBDictionary : public TDBDictionary {
public:
    BM_CLASS_NAME(TUniDBDictionary)
    std::string GetConnectionName() const override;
    std::vector<std::string> GetTables(const std::string& schema) override;
    std::vector<std::string> GetViews(const std::string& schema) override;
    std::unique_ptr<TUniQuery> NewQuery() const;

protected:
    std::vector<std::string> GetTableNamesOfType(const std::string& schema, const std::string& type);
};
