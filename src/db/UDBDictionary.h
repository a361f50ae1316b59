// Base of the catalogue readers: one per database kind, bound to the
// connection of its side (not owned). Answers come from the data access
// layer's metadata kinds "Tables", "Columns", "Indexes" and "IndexColumns";
// descendants may ask the database's own dictionary instead. Every
// TTableInfo returned is owned by the caller.
#pragma once

#include "core/UObject.h"
#include "db/UTableInfo.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TUniConnection;
class TUniMetaData;

class TDBDictionary : public TObject {
public:
    BM_CLASS_NAME(TDBDictionary)

    TUniConnection* Connection = nullptr;
    // The schema chosen in the side's object tree; empty until set.
    std::string SelectedSchema;

    void BindConnection(TUniConnection* connection) { Connection = connection; }
    std::string GetProviderName() const;
    std::string GetDatabase() const;
    bool SupportsSchemas() const;
    // The trimmed table name quoted, after the quoted trimmed schema and "."
    // when the schema is not empty.
    std::string GetQualifiedName(const std::string& schema, const std::string& table) const;
    std::string GetSelectSql(const std::string& schema, const std::string& table) const;
    std::string GetCountSql(const std::string& schema, const std::string& table) const;
    // The column names of a "where 1=0" query; errors yield what was found.
    std::vector<std::string> GetFieldNames(const std::string& schema, const std::string& table);
    virtual bool CanCountRecords(const std::string& sql) const { return true; }

    virtual void ReadIndexes(const std::string& schema, const std::string& table, TTableInfo& info);
    virtual void ReadPrimaryKey(const std::string& schema, const std::string& table, TTableInfo& info) {}
    virtual std::string NormalizeName(const std::string& name) const { return name; }
    virtual std::string GetConnectionName() const = 0;
    virtual std::vector<std::string> GetSchemas() = 0;
    virtual std::string GetCurrentSchema() = 0;
    virtual std::vector<std::string> GetTables(const std::string& schema) = 0;
    virtual std::vector<std::string> GetViews(const std::string& schema) = 0;
    // name=type text in column order.
    virtual TNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table);
    virtual std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table);
    virtual std::vector<std::string> GetUniqueKeyColumns(const std::string& schema, const std::string& table);
    virtual std::string GetDropTableSql(const std::string& schema, const std::string& table) const;

protected:
    // The kind's identifier quoting: double quotes unless already present.
    virtual std::string QuoteName(const std::string& name) const;
    // Opens metadata of a kind; the caller walks it.
    std::unique_ptr<TUniMetaData> OpenMetaData(const std::string& kind,
                                               const std::map<std::string, std::string>& restrictions) const;
    TUniConnection& RequireConnection() const;
};
