// The readers over the data access layer: DBF folders written by python3-dbf
// and tables of the Oracle test server, read back through TUniDBReader, and
// the column and row windows over a reader.
#include "core/UClassRegistry.h"
#include "core/UConvertGlobalStore.h"
#include "dal/UDBFConnection.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "engine/UDBFDBHelper.h"
#include "db/UFilterDataReader.h"
#include "engine/UOracleDBHelper.h"
#include "db/UUniDBReader.h"
#include "oracle/UOraProvider.h"
#include "support/OracleTestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Registers the DBF and Oracle helper classes at most once per process, guarded by a
// function-local static. The date-time text switch sits outside that guard, so it is set again on
// every call. The registry is checked under the key "unit.class", while registration passes only
// the unit name, so a class another test already registered is not registered twice.
void RegisterHelpers() {
    static const bool once = [] {
        if (!IsClassRegistered("UDBFDBHelper.TDBFDBHelper")) RegisterClassType<TDBFDBHelper>("UDBFDBHelper");
        if (!IsClassRegistered("UOracleDBHelper.TOracleDBHelper"))
            RegisterClassType<TOracleDBHelper>("UOracleDBHelper");
        return true;
    }();
    (void)once;
    SetGlobalUseStandardDateTimeText(true);
}

using bmtest::ErrorOf;

// Both tools are detected only by whether these two fixed paths exist; the module is never
// imported. Tests that need the fixtures skip when either path is absent.
bool HavePythonDbf() { return fs::exists("/usr/bin/python3") && fs::exists("/usr/lib/python3/dist-packages/dbf"); }

// Expands to a bare if statement that calls GTEST_SKIP, which returns from the test body. It must
// stand as a statement before any use of the fixture.
#define REQUIRE_PYTHON_DBF() \
    if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed"

// Builds a fresh DBF folder in a temporary directory by running the Python fixture script, then
// opens a DBF connection on that folder. Members are built in declaration order, so Dir exists
// before the script runs in the constructor body.
struct DBFSource {
    bmtest::TempDir Dir;
    TUniConnection Conn;
    explicit DBFSource(const char* mode = "make") {
        RegisterHelpers();
        // The mode ("make" or "empty" in these tests) is the script's first argument. The folder
        // path is single-quoted for the shell, and stderr is merged into stdout.
        const std::string cmd = "/usr/bin/python3 " + bmtest::SourceDir() + "/tests/dbf/pydbf_fixture.py " + mode +
                                " '" + Dir.path().string() + "' 2>&1";
        // A nonzero exit status aborts construction with the command text as the message, so a
        // fixture that fails makes the test fail instead of reading an empty folder.
        if (std::system(cmd.c_str()) != 0) throw std::runtime_error(cmd);
        RegisterDBFProvider();
        Conn.ProviderName = "DBF";
        Conn.Database = Dir.path().string();
        Conn.SetSpecificOption("Direct=True");
        Conn.Open();
    }
};

// Sets the reader up as a table source with a blank schema and builds its SQL through the helper's
// QualifyName. DBHelper is dereferenced here, so this runs after SetConnection. For "fp" on DBF
// the result is select * from "fp", as the OpenFirst test expects.
void SetTable(TUniDBReader& r, const std::string& table) {
    r.SourceType = "Table";
    r.SchemaName = "";
    r.TableName = table;
    r.SQL = "select * from " + r.DBHelper->QualifyName("", table);
}

// Every row as "a|b|..." texts, read through the reader's own loop.
std::vector<std::string> ReadAll(TDataReader& r) {
    // Reads from the current row until HasNext is false and asks for the field count on every row.
    // Empty values still get their separators, so nine null fields produce eight bars.
    std::vector<std::string> rows;
    for (; r.HasNext(); r.Next()) {
        std::string line;
        for (int i = 0; i < r.GetFieldCount(); ++i) line += (i ? "|" : "") + r.GetValue(i);
        rows.push_back(line);
    }
    return rows;
}

// A reader over rows held in memory, to drive the filter readers.
class TListReader : public TDataReader {
public:
    BM_CLASS_NAME(TListReader)
    int Rows = 0;
    int Pos = 0;
    // Rewinds both the list's own position and the base RowIndex to row 1.
    void Open() override { Pos = 1, RowIndex = 1; }
    void Close() override {}
    // Steps forward with Next until RowIndex reaches index. A lower index leaves the position
    // alone, and nothing stops at Rows, so a target past the end moves Pos beyond the last row.
    void GotoIndex(int index) override {
        while (RowIndex < index) Next();
    }
    bool HasNext() override { return Pos <= Rows; }
    void Next() override { ++Pos, ++RowIndex; }
    std::string GetFieldName(int index) override { return "c" + std::to_string(index); }
    // Encodes the row and the column as "row:column", so row 3 column 1 reads "3:1". This lets the
    // window tests tell which inner cell came through.
    std::string GetValue(int index) override { return std::to_string(Pos) + ":" + std::to_string(index); }
    int GetRecordCount() override { return Rows; }
    int GetFieldCount() override { return 3; }
    std::string GetSourceDesc() override { return "list"; }
    std::string GetBadFileName() override { return "list_bad.csv"; }
};

}  // namespace

TEST(UniDBReader, DBFTableValuesArriveAsExactTexts) {
    REQUIRE_PYTHON_DBF();
    DBFSource src;
    TUniDBReader r;
    r.SetConnection(&src.Conn);
    r.SetFetchRows(1);
    SetTable(r, "vfp");
    r.Open();
    // Open leaves the reader on row 1 before any Next.
    EXPECT_EQ(r.RowIndex, 1);
    EXPECT_EQ(r.GetRecordCount(), 2);
    std::vector<std::string> names;
    for (int i = 0; i < r.GetFieldCount(); ++i) names.push_back(r.GetFieldName(i));
    // The FieldNames filled by Open agree name by name with GetFieldName.
    EXPECT_EQ(names, r.FieldNames);
    ASSERT_EQ(r.GetFieldCount(), 10);
    const auto rows = ReadAll(r);
    ASSERT_EQ(rows.size(), 2u);
    std::string memo;
    // Rebuilds the second row's expected memo as 150 numbered pieces such as "строка 0007; ",
    // followed by the changed-text suffix.
    for (int i = 0; i < 150; ++i) {
        char part[32];
        snprintf(part, sizeof part, "%04d; ", i);
        memo += "строка " + std::string(part);
    }
    memo += " (изменено)";
    // The tenth field of the first row is null, which gives the trailing bar with nothing after
    // it.
    EXPECT_EQ(rows[0], "Привет мир|1234567890123.45|2024-02-29|True|Мемо текст ёЁ|42|12.5|2024-01-02 03:04:05|1.25|");
    EXPECT_EQ(rows[1], "second|-0.5|1999-12-31|False|" + memo + "|-7|-0.0001|1999-12-31 23:59:59|-2.5|99");
    // After the two rows are read, RowIndex stands one past the last row.
    EXPECT_EQ(r.RowIndex, 3);
    EXPECT_FALSE(r.HasNext());
    // Close resets the record and field counts to 0 but leaves RowIndex where it was.
    r.Close();
    EXPECT_EQ(r.GetRecordCount(), 0);
    EXPECT_EQ(r.GetFieldCount(), 0);
    EXPECT_EQ(r.RowIndex, 3);
}

TEST(UniDBReader, DBFNullDatesAreEmptyTexts) {
    REQUIRE_PYTHON_DBF();
    DBFSource src;
    TUniDBReader r;
    r.SetConnection(&src.Conn);
    SetTable(r, "vfpnull");
    r.Open();
    const auto rows = ReadAll(r);
    ASSERT_EQ(rows.size(), 2u);
    // id, name, d, l, m, n, t, y, b: every null is an empty text, dates
    // included (a date text would be a stored value).
    EXPECT_EQ(rows[0], "||||||||");
    EXPECT_EQ(rows[1], "7|zürich|2001-02-03|False|mémo|-12.34|2001-02-03 04:05:06|5.0001|0.5");
}

TEST(UniDBReader, EmptyTableOpensWithNoRows) {
    REQUIRE_PYTHON_DBF();
    // The "empty" fixture mode writes tables with structure but no rows, so the field count still
    // comes from the table's five columns.
    DBFSource src("empty");
    TUniDBReader r;
    r.SetConnection(&src.Conn);
    SetTable(r, "db3");
    r.Open();
    EXPECT_EQ(r.GetRecordCount(), 0);
    EXPECT_FALSE(r.HasNext());
    EXPECT_EQ(r.GetFieldCount(), 5);
}

TEST(UniDBReader, FailedCountLeavesMinusOneAndTheLastStatementsRowsReadable) {
    REQUIRE_PYTHON_DBF();
    DBFSource src;
    TUniDBReader r;
    r.SetConnection(&src.Conn);
    r.SourceType = "Query";
    // Two statements joined by ";\n": the record count cannot be taken and stays -1, yet reading
    // yields the rows of the last statement only, the single row with a negative amount.
    r.SQL = "select 1 from [db3];\nselect name from [db3] where amount < 0";
    r.Open();
    EXPECT_EQ(r.GetRecordCount(), -1);
    EXPECT_EQ(ReadAll(r), std::vector<std::string>{"second"});
}

TEST(UniDBReader, DeclareMakesTheCursorTwoWayInAnyCase) {
    REQUIRE_PYTHON_DBF();
    DBFSource src;
    TUniDBReader r;
    r.SetConnection(&src.Conn);
    r.SourceType = "Query";
    // A whole word declare in any case turns UniDirectional off, even inside a quoted alias or a
    // string literal. The longer word declared leaves it on.
    for (const auto& [sql, oneWay] :
         std::vector<std::pair<std::string, bool>>{{"select name as declared from [db3]", true},
                                                   {"select name as \"DECLARE X\" from [db3]", false},
                                                   {"select 'declare ' as x from [db3]", false}}) {
        r.SQL = sql;
        r.Open();
        EXPECT_EQ(r.UniDirectional, oneWay) << sql;
        r.Close();
    }
}

TEST(UniDBReader, GotoIndexMovesForwardOnlyAndChecksTheQueryForRowOne) {
    REQUIRE_PYTHON_DBF();
    DBFSource src;
    TUniDBReader r;
    r.SetConnection(&src.Conn);
    SetTable(r, "db3");
    // GotoIndex checks that the query is open before anything else, so it throws even for target
    // 1.
    EXPECT_EQ(ErrorOf([&] { r.GotoIndex(1); }), "Query is not active");
    r.Open();
    r.GotoIndex(1);
    EXPECT_EQ(r.RowIndex, 1);
    r.GotoIndex(2);
    EXPECT_EQ(r.RowIndex, 2);
    EXPECT_EQ(r.GetValue(0).substr(0, 6), "second");
    r.GotoIndex(1);  // below the current row: nothing moves
    EXPECT_EQ(r.RowIndex, 2);
    // With two rows, target 3 moves past the last row.
    r.GotoIndex(3);
    EXPECT_FALSE(r.HasNext());
    // Once the end is reached, any target throws "Query is end", even one below the current row,
    // which did not throw at row 2.
    EXPECT_EQ(ErrorOf([&] { r.GotoIndex(1); }), "Query is end");
    r.Close();
    // Setting RowIndex by hand does not make the closed query active again.
    r.RowIndex = 4;
    EXPECT_EQ(ErrorOf([&] { r.GotoIndex(1); }), "Query is not active");
}

TEST(UniDBReader, OpenFirstOnADBFTableRunsTheStatementUnchanged) {
    REQUIRE_PYTHON_DBF();
    DBFSource src;
    TUniDBReader r;
    r.SetConnection(&src.Conn);
    SetTable(r, "fp");
    // RowIndex is preset to 7 to show that OpenFirst does not reset it. For the DBF helper, the
    // limit of 10 also leaves the SQL as it was, so both rows are read.
    r.RowIndex = 7;
    r.OpenFirst(10);
    EXPECT_EQ(r.SQL, "select * from \"fp\"");
    EXPECT_EQ(r.RowIndex, 7);
    EXPECT_EQ(r.GetRecordCount(), 2);
    EXPECT_EQ(ReadAll(r).size(), 2u);
}

TEST(DBReader, DescriptionsAndBadFileName) {
    bmtest::TempDir docs;
    // Points the documents folder at a temporary directory so the bad-file path is predictable.
    // The variable is unset at the end of the test.
    setenv("XDG_DOCUMENTS_DIR", docs.path().c_str(), 1);
    RegisterHelpers();
    TUniDBReader r;
    r.SourceType = "Table";
    r.TableName = "Customer";
    EXPECT_EQ(r.GetSourceDesc(), "From Table: Customer");
    r.SchemaName = "SCOTT";
    EXPECT_EQ(r.GetSourceDesc(), "From Table: SCOTT.Customer");
    // The description is the class line, then CRLF, a space and the source description.
    EXPECT_EQ(r.GetDescription(), "DataReader class TUniDBReader\r\n Desc: From Table: SCOTT.Customer");
    const std::string bad = r.GetBadFileName();
    // The bad-file name is the lowercased table name plus "_bad.csv", placed in a "Brindlemoor"
    // folder under the documents directory. That folder is created by GetBadFileName itself.
    EXPECT_EQ(bad, (fs::path(docs.path()) / "Brindlemoor" / "customer_bad.csv").string());
    EXPECT_TRUE(fs::is_directory(fs::path(docs.path()) / "Brindlemoor"));
    r.SourceType = "Query";
    r.SchemaName = r.TableName = "";
    r.SQL = "select 1";
    EXPECT_EQ(r.GetSourceDesc(), "From Query: select 1");
    // With no table name, the file name is just the suffix.
    EXPECT_EQ(fs::path(r.GetBadFileName()).filename().string(), "_bad.csv");
    unsetenv("XDG_DOCUMENTS_DIR");
}

TEST(FilterDataReader, RowWindowsCountAndNumberRows) {
    // Fields: rows in the inner list, rows to skip, rows to load, and the expected window count.
    // {12,10,5,2}: the window starts at inner row 11, so only rows 11 and 12 remain. {12,0,0,0}: a
    // load of zero gives no rows. {3,5,5,0}: the start lies past the end.
    struct Case {
        int rows, skip, load, count;
    };
    for (const Case c :
         {Case{12, 10, 5, 2}, Case{12, 0, 5, 5}, Case{12, 0, 0, 0}, Case{3, 5, 5, 0}, Case{0, 0, 5, 0}}) {
        TListReader inner;
        inner.Rows = c.rows;
        // The second argument is the 1-based first inner row and the third is how many rows to
        // load.
        TPartRowDataReader w(&inner, c.skip + 1, c.load);
        w.Open();
        w.GotoIndex(1);
        EXPECT_EQ(w.GetRecordCount(), c.count) << c.rows << " " << c.skip << " " << c.load;
        if (c.count == 0) continue;
        // The window numbers its own rows from 1, while GetRowText and the values report the inner
        // row. With skip 10 the first row reads " Row 11" and its column 1 reads "11:1".
        EXPECT_EQ(w.GetRowIndex(), 1);
        EXPECT_EQ(w.GetRowText(), " Row " + std::to_string(c.skip + 1));
        EXPECT_EQ(w.GetValue(1), std::to_string(c.skip + 1) + ":1");
        w.Next();
        EXPECT_EQ(w.GetRowIndex(), 2);
        EXPECT_EQ(w.GetRowText(), " Row " + std::to_string(c.skip + 2));
    }
}

TEST(FilterDataReader, ColumnWindowMapsNamesAndValues) {
    TListReader inner;
    inner.Rows = 2;
    // Each entry is an inner column index written as text, in window order, so window column 0 is
    // inner column 2.
    std::vector<std::string> columns{"2", "0"};
    TPartColumnDataReaderAdapter adapter;
    // Wrap is called twice on the same inner reader. The adapter's Reader holds the window from
    // the last call, and first is not used after that.
    TPartColumnDataReader* first = adapter.Wrap(&inner, &columns);
    TPartColumnDataReader* w = adapter.Wrap(&inner, &columns);
    EXPECT_NE(w, nullptr);
    EXPECT_EQ(adapter.Reader.get(), w);
    (void)first;
    w->Open();
    EXPECT_EQ(w->GetFieldCount(), 2);
    EXPECT_EQ(w->GetFieldName(0), "c2");
    EXPECT_EQ(w->GetFieldName(1), "c0");
    // Row 1, inner column 2 of the list gives "1:2".
    EXPECT_EQ(w->GetValue(0), "1:2");
    EXPECT_EQ(w->FilteredValue(1), "1:0");
    EXPECT_EQ(w->GetRecordCount(), 2);
    EXPECT_EQ(w->GetBadFileName(), "list_bad.csv");
    EXPECT_EQ(w->GetDescription(),
              "FilterDataReader class TPartColumnDataReader\r\n DataReader class TListReader\r\n Desc: list");
    // The window reads the column list through its pointer on each access, so editing the vector
    // after Wrap changes the mapping. A non-integer entry throws when its column is read.
    columns[0] = "x";
    EXPECT_EQ(ErrorOf([&] { w->GetValue(0); }), "'x' is not a valid integer value");
}

TEST(UniDBReader, FieldValueTexts) {
    struct Case {
        TFieldType type;
        bool null;
        std::string in, out;
    };
    using enum TFieldType;
    // Each case is a field type, a null flag, the stored text and the expected text. Bytes print
    // as uppercase hex, two digits per byte. DateTime drops fractions and pads a bare date with
    // 00:00:00. TimeStamp keeps its fraction or adds ".0". An offset loses its "+" sign but keeps
    // "-". Every null gives "".
    const std::vector<Case> cases{
        {ftBytes, false, std::string("\x0a\xff", 2), "0AFF"},
        {ftVarBytes, false, std::string("\x00\x10", 2), "0010"},
        {ftDate, false, "2024-02-29", "2024-02-29"},
        {ftDate, true, "", ""},
        {ftTime, false, "23:59:58", "23:59:58"},
        {ftTime, true, "", ""},
        {ftDateTime, false, "2024-01-02 03:04:05.123", "2024-01-02 03:04:05"},
        {ftDateTime, false, "2024-01-02", "2024-01-02 00:00:00"},
        {ftDateTime, true, "", ""},
        {ftTimeStamp, false, "2024-01-02 03:04:05.123456", "2024-01-02 03:04:05.123456"},
        {ftTimeStamp, false, "2024-01-02 03:04:05", "2024-01-02 03:04:05.0"},
        {ftTimeStamp, true, "", ""},
        {ftTimeStampOffset, false, "2024-01-02 03:04:05.5 +05:30", "2024-01-02 03:04:05.5 05:30"},
        {ftTimeStampOffset, false, "2024-01-02 03:04:05 -08:00", "2024-01-02 03:04:05.0 -08:00"},
        {ftTimeStampOffset, true, "", ""},
        {ftString, true, "", ""},
        {ftString, false, "  a b  ", "  a b  "},
        {ftFloat, false, "1234567890123.45", "1234567890123.45"},
    };
    for (const Case& c : cases) {
        TDAField f;
        f.Def.DataType = c.type;
        f.Value = c.null ? TDAValue::Null() : TDAValue::Of(c.in);
        EXPECT_EQ(TUniDBReader::ValueText(f, true), c.out) << FieldTypeName(c.type) << " " << c.in;
    }
}

namespace {

// Starts the Oracle test server with default options and opens a connection as scott on it. Server
// is declared first, so it exists before the constructor builds its connect string.
struct OracleSource {
    bmtest::OracleTestServer Server{bmtest::OracleTestServer::Options{}};
    TUniConnection Conn;
    OracleSource() {
        RegisterHelpers();
        RegisterOracleProvider();
        Conn.ProviderName = "Oracle";
        Conn.Server = Server.connectString();
        Conn.Username = "scott";
        Conn.Password = "tiger";
        Conn.SetSpecificOption("Direct=True");
        Conn.Open();
    }
    // Runs one statement. On failure it rethrows with the SQL in front of the driver's message, so
    // a failing setup step shows which statement it was.
    void Exec(const std::string& sql) {
        TUniQuery q(&Conn);
        q.SetSQL(sql);
        try {
            q.Execute();
        } catch (const std::exception& e) {
            throw std::runtime_error(sql + "\n" + e.what());
        }
    }
};

}  // namespace

TEST(UniDBReader, OracleTypesLongTextsAndNulls) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    OracleSource o;
    o.Exec("CREATE TABLE SRC (ID NUMBER(10), NAME VARCHAR2(30 CHAR), AMOUNT NUMBER(20,4), D DATE, "
           "TS TIMESTAMP(6), TZ TIMESTAMP(3) WITH TIME ZONE, RW RAW(4), NOTES CLOB)");
    o.Exec("INSERT INTO SRC VALUES (1, 'Grüße', 12345678901234.5678, "
           "TO_DATE('2024-02-29 13:14:15', 'YYYY-MM-DD HH24:MI:SS'), "
           "TO_TIMESTAMP('2024-01-02 03:04:05.25', 'YYYY-MM-DD HH24:MI:SS.FF'), "
           "TO_TIMESTAMP_TZ('2024-01-02 03:04:05.5 +05:30', 'YYYY-MM-DD HH24:MI:SS.FF TZH:TZM'), "
           "HEXTORAW('0AFF'), 'short')");
    o.Exec("INSERT INTO SRC VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
    // 100,000 characters, a quarter of them two bytes long in UTF-8.
    std::string big;
    // Each piece is "ж", one digit and "ab": four characters in five bytes. Twenty-five thousand
    // pieces give 100000 characters in 125000 bytes.
    for (int i = 0; i < 25000; ++i) big += "ж" + std::to_string(i % 1000).substr(0, 1) + "ab";
    {
        TUniQuery q(&o.Conn);
        q.SetSQL("INSERT INTO SRC (ID, NOTES) VALUES (3, :N)");
        // The long text is bound as a parameter typed as a CLOB instead of being written into the
        // SQL text.
        q.ParamByName("N").DataType = TFieldType::ftOraClob;
        q.ParamByName("N").Value = TDAValue::Of(big);
        q.Execute();
    }
    TUniDBReader r;
    r.SetConnection(&o.Conn);
    r.SetFetchRows(2);
    r.SourceType = "Table";
    r.TableName = "SRC";
    r.SQL = "select * from SRC order by ID";
    r.Open();
    EXPECT_EQ(r.GetRecordCount(), 3);
    EXPECT_EQ(r.FieldNames, (std::vector<std::string>{"ID", "NAME", "AMOUNT", "D", "TS", "TZ", "RW", "NOTES"}));
    const auto rows = ReadAll(r);
    ASSERT_EQ(rows.size(), 3u);
    // DATE prints with its time of day, TIMESTAMP keeps ".25", the zoned value prints its offset
    // without "+", and RAW prints as hex.
    EXPECT_EQ(rows[0], "1|Grüße|12345678901234.5678|2024-02-29 13:14:15|2024-01-02 03:04:05.25|"
                       "2024-01-02 03:04:05.5 05:30|0AFF|short");
    EXPECT_EQ(rows[1], "2|||||||");
    // EXPECT_TRUE keeps a failure from printing the 100000-character text.
    EXPECT_TRUE(rows[2] == "3|||||||" + big);
    // The sample of a table source is limited by the Oracle dialect.
    o.Exec("INSERT INTO SRC (ID) SELECT ID + 10 FROM SRC");
    // Each insert doubles the table, from 3 to 6, 12 and then 24 rows, so more rows exist than the
    // limit of 10.
    o.Exec("INSERT INTO SRC (ID) SELECT ID + 100 FROM SRC");
    o.Exec("INSERT INTO SRC (ID) SELECT ID + 1000 FROM SRC");
    r.Close();
    r.SQL = "select ID from SRC";
    r.OpenFirst(10);
    // For Oracle, OpenFirst appends a ROWNUM bound and stores the rewritten statement back in SQL.
    EXPECT_EQ(r.SQL, "select ID from SRC where ROWNUM <= 10");
    EXPECT_EQ(r.GetRecordCount(), 10);
    EXPECT_EQ(ReadAll(r).size(), 10u);
}
