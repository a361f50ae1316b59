// The Oracle catalogue reader: schemas, the current schema, column types and
// table descriptions from the Oracle data dictionary views (ALL_TAB_COLUMNS,
// USER_INDEXES/USER_IND_COLUMNS, ALL_CONSTRAINTS/ALL_CONS_COLUMNS); tables
// and views from the metadata kind "Tables". Schema and table names travel as
// bind values, never inside the statement text.
#pragma once

#include "db/UUniDBDictionary.h"

class TOracleDBDictionary : public TUniDBDictionary {
public:
    BM_CLASS_NAME(TOracleDBDictionary)
    std::vector<std::string> GetSchemas() override;
    // "" on any error.
    std::string GetCurrentSchema() override;
    // name=DATA_TYPE exactly as the dictionary says (upper case, no size).
    TNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table) override;
    std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table) override;
    // False for statements with " pivot " or " unpivot ".
    bool CanCountRecords(const std::string& sql) const override;

    // Trimmed; a leading double quote means a quoted name: quotes removed.
    static std::string DictionaryName(const std::string& name);
};
