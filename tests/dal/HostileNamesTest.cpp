// Table and field names that break statements unless every identifier is
// quoted one way: keywords (GROUP, WHEN), blanks, "]", "[", '"' and ";".
// Each name is read, written and described through the DBF provider, and a
// script naming them is split where its statements end, not inside a name.
#include "dal/UDASqlText.h"
#include "dal/UDBFConnection.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "dal/UUniScript.h"
#include "dbf/DBFRawTable.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace dbftest;

namespace {

// Opens the statement as a result set, so it must return rows, and joins each row's field strings
// with "|", giving one string per row in fetch order.
std::vector<std::string> Rows(TUniConnection& c, const std::string& sql) {
    TUniQuery q(&c);
    q.SetSQL(sql);
    q.Open();
    std::vector<std::string> rows;
    for (; !q.Eof(); q.Next()) {
        std::string r;
        for (size_t i = 0; i < q.FieldCount(); ++i) r += (i ? "|" : "") + q.Field(i).AsString();
        rows.push_back(r);
    }
    return rows;
}

}  // namespace

TEST(DBFHostileNames, EveryNameIsQuotedOneWay) {
    bmtest::TempDir dir;
    const std::vector<std::string> fields = {"GROUP", "WHEN", "A]B", "Q\"T", "[X;Y]", "SELECT"};
    TRawTable raw;
    // Six character fields of width 3 make a 19-byte record: the leading DBF deletion flag (blank
    // here), then one 3-byte slice per field, e.g. "ab " for A]B.
    for (const std::string& f : fields) raw.Fields.push_back({f, 'C', 3});
    raw.Records = {" g  w  ab q  xy s  "};
    const std::vector<std::string> tables = {"a]b", "expense categories", "x\"y", "[A;B]", "order"};
    // Every table gets the same file contents under a different name, and the table name is the
    // file name without ".dbf".
    for (const std::string& t : tables) bmtest::WriteFile(dir.file(t + ".dbf"), raw.Bytes());

    RegisterDBFProvider();
    TUniConnection c;
    c.ProviderName = "DBF";
    c.Database = dir.path().string();
    c.SetSpecificOption("Direct=True");
    c.Open();
    std::string list;
    // One column list, with every field name passed through SqliteQuoteName, is reused for the
    // select, the insert and each table.
    for (const std::string& f : fields) list += (list.empty() ? "" : ", ") + SqliteQuoteName(f);
    for (const std::string& t : tables) {
        SCOPED_TRACE(t);
        // Trailing blanks of each 3-byte field are expected trimmed: "g  " reads back as "g".
        EXPECT_EQ(Rows(c, "select " + list + " from " + SqliteQuoteName(t)),
                  (std::vector<std::string>{"g|w|ab|q|xy|s"}));
        TUniQuery q(&c);
        q.SetSQL("insert into " + SqliteQuoteName(t) + " (" + list + ") values ('1', '2', '3', '4', '5', '6')");
        q.Execute();
        // Only the inserted row matches: the original record holds "xy" in [X;Y], while the new
        // one holds '5', the fifth value.
        EXPECT_EQ(
            Rows(c, "select count(*) from " + SqliteQuoteName(t) + " where " + SqliteQuoteName("[X;Y]") + " = '5'"),
            (std::vector<std::string>{"1"}));
    }
    // The column names the SQL layer reports are the field names themselves.
    TUniQuery q(&c);
    q.SetSQL("select * from " + SqliteQuoteName("a]b"));
    q.Open();
    ASSERT_EQ(q.FieldCount(), fields.size());
    for (size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(q.Field(i).Name(), fields[i]);
}

TEST(DBFHostileNames, ScriptsSplitBetweenStatementsNotInsideNames) {
    bmtest::TempDir dir;
    TRawTable raw;
    raw.Fields = {{"A;B", 'C', 2}};
    raw.Records = {" x "};
    bmtest::WriteFile(dir.file("t;u.dbf"), raw.Bytes());
    // The same table and field are named with brackets, backticks and double quotes, each hiding a
    // ";" that must not end the statement.
    const std::string script = "insert into [t;u] ([A;B]) values ('y');\n"
                               "insert into `t;u` (\"A;B\") values ('z');\n"
                               "delete from [t;u] where [A;B] = 'x'";
    const auto statements = SplitScript(script);
    ASSERT_EQ(statements.size(), 3u);
    // The split text drops the statement's own trailing ";".
    EXPECT_EQ(statements[0].Text, "insert into [t;u] ([A;B]) values ('y')");
    RegisterDBFProvider();
    TUniConnection c;
    c.ProviderName = "DBF";
    c.Database = dir.path().string();
    c.SetSpecificOption("Direct=True");
    c.Open();
    TUniScript s(&c);
    s.SQL = script;
    s.Execute();
    // After the script, 'x' is deleted and 'y' and 'z' were inserted, so two rows remain.
    EXPECT_EQ(Rows(c, "select \"A;B\" from \"t;u\" order by 1"), (std::vector<std::string>{"y", "z"}));
}
