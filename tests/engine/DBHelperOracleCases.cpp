// The statement cases that tests/engine/dbhelper_oracle.py runs on the Oracle
// test server through python-oracledb: a table and columns with hostile names
// written by the Oracle helper's quoting, values as escaped literals, MERGE
// inserting and updating, the date and number column expressions and the row
// limits. Written only when BM_DBHELPER_CASES_OUT names the output file.
#include "engine/UOracleDBHelper.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// One statement for the Python runner and the rows it must return; the DDL and MERGE cases carry
// an empty Expected.
struct TCase {
    std::string Sql;
    std::string Expected;  // rows joined by "\n", columns by "|"; "*" accepts any result
};

// The order of the cases matters: GUARD and its one row come first, then the target table, then
// three merges, then the checks that read what those merges left behind.
std::vector<TCase> OracleCases() {
    TOracleDBHelper h;
    const std::vector<std::string> cols = {
        "ID", "Unit Price", "semi;colon", "it's", "a%b&c(1)", "x) ; drop table GUARD --", "BIRTH"};
    // The table name carries a separator and a comment marker; with an empty schema QualifyName
    // yields only the quoted table name.
    const std::string table = h.QualifyName("", "Sales; drop table GUARD --");
    // QuoteString only doubles inner quotes, so the surrounding quotes are added here.
    auto lit = [&](const std::string& v) { return "'" + h.QuoteString(v) + "'"; };
    auto date = [&](const std::string& v) {
        return h.GetStringToDateFunction(TFieldType::ftDate) + "(" + lit(v) + ",'YYYY-MM-DD')";
    };
    // The placeholder list follows cols by position: the id as a bare number, the five texts as
    // literals, the birth date as a to_date call; the lower-case key "id" still finds "ID".
    auto merge = [&](const std::string& id, const std::vector<std::string>& texts, const std::string& birth) {
        std::vector<std::string> ph = {id};
        for (const auto& t : texts) ph.push_back(lit(t));
        ph.push_back(date(birth));
        return h.BuildUpsertSQL("", "Sales; drop table GUARD --", ph, cols, "id");
    };
    std::vector<TCase> out;
    out.push_back({"create table " + h.QuoteName("GUARD") + " (X number)", ""});
    out.push_back({"insert into " + h.QuoteName("GUARD") + " values (1)", ""});
    out.push_back({"create table " + table + " (" + h.QuoteName("ID") + " number, " + h.QuoteName(cols[1]) +
                       " varchar2(100), " + h.QuoteName(cols[2]) + " varchar2(100), " + h.QuoteName(cols[3]) +
                       " varchar2(100), " + h.QuoteName(cols[4]) + " varchar2(100), " + h.QuoteName(cols[5]) +
                       " varchar2(100), " + h.QuoteName("BIRTH") + " date)",
                   ""});
    // The first merge inserts id 1 with texts that try to close their literal early.
    out.push_back({merge("1", {"O'Brien", "'); drop table GUARD; --", "''", "a'||'b", "x"}, "2024-01-02"), ""});
    out.push_back({merge("2", {"two", "2", "it's", "'", "y"}, "1999-12-31"), ""});
    // Key 1 exists now, so this merge takes the MATCHED branch and replaces every text of row 1
    // with the values of this case.
    out.push_back({merge("1", {"O'Neil", "'", "--", "/* */", "z"}, "2024-02-29"), ""});
    std::string select = "select " + h.QuoteNameList({"ID", cols[1], cols[2], cols[3], cols[4], cols[5]}) + "," +
                         h.DateColumnExpr("BIRTH", "YYYY-MM-DD") + " from " + table + " order by " + h.QuoteName("ID");
    // Row 1 shows the third merge's values and row 2 the second's, so the update changed only the
    // keyed row.
    out.push_back({select, "1|O'Neil|'|--|/* */|z|2024-02-29\n2|two|2|it's|'|y|1999-12-31"});
    // GUARD still holds its single row, so no text ran as a drop statement.
    out.push_back({"select count(*) from " + h.QuoteName("GUARD"), "1"});
    // Without a WHERE the limit is appended; the next case has one and takes the wrapped form;
    // both must return one row.
    out.push_back({"select count(*) from (" + h.LimitRows("select * from " + table, 1) + ")", "1"});
    out.push_back({"select count(*) from (" +
                       h.LimitRows("select * from " + table + " where " + h.QuoteName("ID") + " > 0", 1) + ")",
                   "1"});
    // ltrim removes the sign space to_char puts before 2.
    out.push_back(
        {"select " + h.NumberColumnExpr("ID", "999") + " from " + table + " where " + h.QuoteName("ID") + "=2", "2"});
    // The current date differs on every run, so any result is accepted.
    out.push_back({h.CurrentDateSQL(), "*"});
    return out;
}

}  // namespace

TEST(DBHelperOracleCases, Dump) {
    const char* out = std::getenv("BM_DBHELPER_CASES_OUT");
    if (!out || !*out) GTEST_SKIP() << "run by dbhelper_oracle.py";
    std::string text;
    // The unit separator ends each field and the record separator ends each case, so SQL that
    // holds newlines or "|" passes through unchanged.
    for (const auto& c : OracleCases()) text += c.Sql + "\x1f" + c.Expected + "\x1e";
    bmtest::WriteFile(out, text);
}
