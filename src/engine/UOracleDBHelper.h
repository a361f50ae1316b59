// The Oracle dialect: double-quoted identifiers, to_date / to_timestamp /
// to_timestamp_tz, sysdate, ROWNUM limiting and the MERGE statement for
// insert-or-update.
// Invariant: every identifier is written as a standard quoted identifier
// (embedded double quotes doubled), so a name can never end its quoting.
#pragma once

#include "db/UDBHelper.h"

#include <functional>

class TOracleDBHelper : public TDBHelper {
public:
    BM_CLASS_NAME(TOracleDBHelper)

    std::string QuoteName(const std::string& name) const override;
    std::string BuildUpsertSQL(const std::string& schema, const std::string& table,
                               const std::vector<std::string>& placeholders, const std::vector<std::string>& columns,
                               const std::string& keyColumn) const override;
    std::string CurrentDateFunction() const override { return "sysdate"; }
    size_t TextLiteralLimit() const override { return 4000; }
    std::string LongTextFunction() const override { return "to_clob"; }
    bool HasStringToDateFunction() const override { return true; }
    std::string GetStringToDateFunction(TFieldType fieldType) const override;
    std::string CurrentDateSQL() const override { return "select sysdate from dual"; }
    std::string LimitRows(const std::string& sql, int rows) const override;
    std::string DateColumnExpr(const std::string& column, const std::string& format) const override;
    std::string NumberColumnExpr(const std::string& column, const std::string& format) const override;
    bool CanUseBulkLoader(const TUniConnection& connection) const override;
    bool CanUseRecordCount(const TUniConnection& connection, const std::string& sql) const override;

    // Where the Oracle client is installed; the logon side installs the
    // real lookup, the default reads the environment variable ORACLE_HOME.
    static std::function<std::string()> OracleHomeLookup;
};
