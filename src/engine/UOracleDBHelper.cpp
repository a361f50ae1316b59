// The Oracle dialect's statement texts.
#include "engine/UOracleDBHelper.h"

#include "dal/UUniConnection.h"
#include "db/UOracleClient.h"
#include "db/UParseText.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

// The default lookup is GetOracleHome and can be replaced at run time. CanUseBulkLoader calls it
// on every check, and it treats an unset function the same as an empty home.
std::function<std::string()> TOracleDBHelper::OracleHomeLookup = GetOracleHome;

std::string TOracleDBHelper::QuoteName(const std::string& name) const { return DoubleQuotedName(name); }

std::string TOracleDBHelper::BuildUpsertSQL(const std::string& schema, const std::string& table,
                                            const std::vector<std::string>& placeholders,
                                            const std::vector<std::string>& columns,
                                            const std::string& keyColumn) const {
    // Placeholders and columns are paired by index, so a length mismatch is raised before any text
    // is built.
    if (placeholders.size() != columns.size())
        throw std::runtime_error("TOracleDBHelper.BuildUpsertSQL Error " + std::to_string(columns.size()) +
                                 " columns but " + std::to_string(placeholders.size()) + " values");
    // key starts at columns.size() to mean "not found". The loop stops at the first match ignoring
    // case, so with duplicate names the earliest one wins. For example, columns {ID, NAME} with
    // keyColumn "id" give key 0.
    size_t key = columns.size();
    for (size_t i = 0; i < columns.size() && key == columns.size(); ++i)
        if (parsetext::EqualsNoCase(columns[i], keyColumn)) key = i;
    if (key == columns.size())
        throw std::runtime_error("TOracleDBHelper.BuildUpsertSQL Error the key column " + keyColumn +
                                 " is not among the columns of " + table);

    std::string update;
    for (size_t i = 0; i < columns.size(); ++i) {
        // Each column equal to the key, ignoring case, is left out of SET, so the key is only
        // compared and never assigned. Oracle rejects updating a column that appears in the ON
        // condition.
        if (parsetext::EqualsNoCase(columns[i], columns[key])) continue;
        if (!update.empty()) update += ",";
        update += QuoteName(columns[i]) + "=" + placeholders[i];
    }
    std::string values;
    for (size_t i = 0; i < placeholders.size(); ++i) {
        if (i) values += ",";
        values += placeholders[i];
    }
    // With columns {ID, NAME}, placeholders {:A, :B} and key ID, this gives MERGE INTO <qualified
    // table> USING dual ON ("ID"=:A), then WHEN MATCHED THEN UPDATE SET "NAME"=:B, then WHEN NOT
    // MATCHED THEN INSERT (<column list>) VALUES (:A,:B). The lines are separated by CR LF.
    return "MERGE INTO " + QualifyName(schema, table) + " USING dual ON (" + QuoteName(columns[key]) + "=" +
           placeholders[key] + ")" + "\r\n" + "WHEN MATCHED THEN UPDATE SET " + update + "\r\n" +
           "WHEN NOT MATCHED THEN INSERT (" + QuoteNameList(columns) + ")" + "\r\n" + "VALUES (" + values + ")";
}

std::string TOracleDBHelper::GetStringToDateFunction(TFieldType fieldType) const {
    // The plain date and time kinds map to to_date, both timestamp kinds to to_timestamp, and the
    // offset kind to to_timestamp_tz. Every other type gets "", meaning there is no conversion
    // function.
    switch (fieldType) {
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime: return "to_date";
        case TFieldType::ftTimeStamp:
        case TFieldType::ftOraTimeStamp: return "to_timestamp";
        case TFieldType::ftTimeStampOffset: return "to_timestamp_tz";
        default: return "";
    }
}

// A statement with a condition of its own (or a name that merely contains
// "where") is wrapped, so the row limit never has to join an existing clause.
std::string TOracleDBHelper::LimitRows(const std::string& sql, int rows) const {
    // The test runs on lower-cased text, so any casing counts. "select * from t" with 10 rows
    // becomes "select * from t where ROWNUM <= 10". "select * from t where a=1" becomes "select *
    // from (select * from t where a=1) where ROWNUM <= 10".
    const std::string limit = " ROWNUM <= " + std::to_string(rows);
    if (parsetext::Contains(parsetext::Lower(sql), "where")) return "select * from (" + sql + ") where" + limit;
    return sql + " where" + limit;
}

std::string TOracleDBHelper::DateColumnExpr(const std::string& column, const std::string& format) const {
    const std::string q = QuoteName(column);
    // An empty format, or "default" in any case, keeps the bare quoted column. Otherwise column D
    // with format YYYY-MM-DD becomes to_char("D",'YYYY-MM-DD') "D", where the alias keeps the
    // column's name in the result.
    if (format.empty() || parsetext::Lower(format) == "default") return q;
    return "to_char(" + q + ",'" + QuoteString(format) + "') " + q;
}

std::string TOracleDBHelper::NumberColumnExpr(const std::string& column, const std::string& format) const {
    const std::string q = QuoteName(column);
    if (format.empty()) return q;
    // ltrim removes the leading blank that Oracle's to_char reserves for the sign of a formatted
    // number. The alias keeps the column's name.
    return "ltrim(to_char(" + q + ",'" + QuoteString(format) + "')) " + q;
}

bool TOracleDBHelper::CanUseBulkLoader(const TUniConnection& connection) const {
    // Both an unset lookup and an empty home mean no loader.
    const std::string home = OracleHomeLookup ? OracleHomeLookup() : "";
    if (home.empty()) return false;
    const std::filesystem::path bin = std::filesystem::path(home) / "bin";
    std::error_code ec;
    // The error_code overloads make a filesystem error count as "not found" instead of raising.
    // Both the Windows and the plain executable name are accepted.
    const bool found = std::filesystem::is_regular_file(bin / "sqlldr.exe", ec) ||
                       std::filesystem::is_regular_file(bin / "sqlldr", ec);
    // The loader is refused only when the connection's Direct option is "false" in any case; any
    // other value allows it.
    return found && parsetext::Lower(connection.SpecificOption("Direct")) != "false";
}

bool TOracleDBHelper::CanUseRecordCount(const TUniConnection&, const std::string& sql) const {
    const std::string lower = parsetext::Lower(sql);
    // The keywords count only when surrounded by spaces in the lower-cased text. A pivot that
    // follows a newline or a parenthesis is not matched.
    return !parsetext::Contains(lower, " pivot ") && !parsetext::Contains(lower, " unpivot ");
}
