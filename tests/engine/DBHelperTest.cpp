// The dialect helpers: quoting, escaping, placeholders, date functions, row
// limits and MERGE text; hostile names and values are checked against SQLite,
// which reads the same standard quoting, so the statements are proven to keep
// their meaning rather than only compared with expected text.
#include "dal/UUniConnection.h"
#include "engine/UDBFDBHelper.h"
#include "engine/UOracleDBHelper.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <stdexcept>

namespace {

// Each name holds a character that could end a quoted identifier early: double quotes, brackets,
// separators, comment openers, a tab or a newline.
const std::vector<std::string> HostileNames = {
    "plain",
    "Unit Price",
    "a\"b",
    "\"",
    "x\"; drop table t; --",
    "a]b",
    "[a]",
    "a[b",
    "semi;colon",
    "it's",
    "]\"; delete from t; --",
    "\"\"",
    "tab\tcol",
    "new\nline",
    "a\"\"b\"",
    "-- comment",
    "/* c */",
};

// The backslash case checks that a backslash gets no escape meaning, and the empty string must
// come back empty.
const std::vector<std::string> HostileValues = {
    "O'Brien", "'", "''", "'); drop table t; --", "\\'", "a'||'b", "line\nbreak", "",
};

// Each instance opens its own in-memory database; a failing statement throws with the statement
// text attached.
class SqliteDb {
public:
    SqliteDb() { EXPECT_EQ(sqlite3_open(":memory:", &Db), SQLITE_OK); }
    ~SqliteDb() { sqlite3_close(Db); }
    void Exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(Db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(msg + " in: " + sql);
        }
    }
    // Reads the first column of every row; NULL and the empty string both come back as "".
    std::vector<std::string> Column(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(Db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(Db)) + " in: " + sql);
        std::vector<std::string> out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            auto* t = sqlite3_column_text(st, 0);
            out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
        sqlite3_finalize(st);
        return out;
    }
    sqlite3* Db = nullptr;
};

// Creates a table whose one column carries the hostile name, writes each
// hostile value as a literal and reads everything back by the quoted name.
void CheckRoundTrip(const TDBHelper& helper) {
    // A new database for each name, so a broken statement for one name cannot affect the next.
    for (const auto& name : HostileNames) {
        SCOPED_TRACE(helper.ClassName() + " name: " + name);
        SqliteDb db;
        // GUARD's single row is counted again below to show no value or name ran as a statement.
        db.Exec("create table guard (x integer)");
        db.Exec("insert into guard values (1)");
        // The table name has a space and the hostile name in it, so the table itself also needs
        // quoting.
        const std::string table = helper.QualifyName("", "t " + name);
        db.Exec("create table " + table + " (" + helper.QuoteName(name) + " text, k integer)");
        int k = 0;
        for (const auto& value : HostileValues)
            db.Exec("insert into " + table + " (" + helper.QuoteNameList({name, "k"}) + ") values ('" +
                    helper.QuoteString(value) + "'," + std::to_string(k++) + ")");
        EXPECT_EQ(db.Column("select " + helper.QuoteName(name) + " from " + table + " order by k"), HostileValues);
        EXPECT_EQ(db.Column("select count(*) from guard"), std::vector<std::string>{"1"});
        const auto cols = db.Column("select name from pragma_table_info('" + helper.QuoteString("t " + name) + "')");
        EXPECT_EQ(cols, (std::vector<std::string>{name, "k"}));
    }
}

}  // namespace

// The base dialect quotes no names and returns date, number and limit expressions unchanged.
TEST(DBHelper, BaseDialect) {
    TDBHelper h;
    EXPECT_EQ(h.QuoteName("a b"), "a b");
    EXPECT_EQ(h.QuoteString("O'Brien's"), "O''Brien''s");
    EXPECT_TRUE(h.UseTransaction());
    EXPECT_EQ(h.CommitInterval(), 1000);
    EXPECT_EQ(h.ParamPlaceholder("p_A_0", "NUMBER"), ":p_A_0");
    EXPECT_EQ(h.LobParamPlaceholder("p_B_0", "CLOB"), ":p_B_0");
    EXPECT_EQ(h.CurrentDateFunction(), "");
    EXPECT_EQ(h.CurrentDateSQL(), "");
    EXPECT_EQ(h.LimitRows("select * from T", 10), "select * from T");
    EXPECT_EQ(h.DateColumnExpr("D", "yyyy"), "D");
    EXPECT_EQ(h.NumberColumnExpr("N", "999"), "N");
    EXPECT_EQ(h.BlobTypeName(), "BLOB");
    EXPECT_EQ(h.ClobTypeName(), "CLOB");
    TUniConnection c;
    EXPECT_FALSE(h.CanUseBulkLoader(c));
    EXPECT_TRUE(h.CanUseRecordCount(c, "select * from t pivot (x)"));
    // Both parts are trimmed; an empty schema then adds no dot.
    EXPECT_EQ(h.QualifyName("  ", " T "), "T");
    EXPECT_EQ(h.QualifyName(" S ", " T "), "S.T");
    EXPECT_EQ(h.QuoteNameList({"A", "B", "C"}), "A,B,C");
    EXPECT_EQ(h.QuoteNameList({}), "");
}

// The base helper and the DBF helper both raise "Abstract Error" from BuildUpsertSQL; the base
// also raises from HasStringToDateFunction.
TEST(DBHelper, AbstractOperationsRaise) {
    TDBHelper base;
    TDBFDBHelper dbf;
    for (const TDBHelper* h : {static_cast<const TDBHelper*>(&base), static_cast<const TDBHelper*>(&dbf)}) {
        try {
            h->BuildUpsertSQL("", "T", {":a"}, {"A"}, "A");
            FAIL() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Abstract Error");
        }
    }
    EXPECT_THROW(base.HasStringToDateFunction(), std::runtime_error);
}

// A kind that declares a string-to-date function but does not override GetStringToDateFunction
// gets an error naming its ClassName.
TEST(DBHelper, StringToDateFunctionMissingInAKindThatDeclaresOne) {
    struct THalfKind : TDBHelper {
        std::string ClassName() const override { return "THalfKind"; }
        bool HasStringToDateFunction() const override { return true; }
    } half;
    try {
        half.GetStringToDateFunction(TFieldType::ftDate);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Class: THalfKind Should implement GetStringToDateFunction");
    }
}

// Oracle wraps every name, even an empty one, in double quotes and doubles any inner double quote.
TEST(OracleDBHelper, QuotingIsTheStandardQuotedIdentifier) {
    TOracleDBHelper h;
    const struct {
        const char* name;
        const char* quoted;
    } cases[] = {
        {"SALES", "\"SALES\""},
        {"Unit Price", "\"Unit Price\""},
        {"a\"b", "\"a\"\"b\""},
        {"\"X\"", "\"\"\"X\"\"\""},
        {"x\"; drop table t; --", "\"x\"\"; drop table t; --\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(h.QuoteName(c.name), c.quoted) << c.name;
    EXPECT_EQ(h.QualifyName(" APP ", " SALES "), "\"APP\".\"SALES\"");
    EXPECT_EQ(h.QualifyName("", "SALES"), "\"SALES\"");
    EXPECT_EQ(h.QuoteNameList({"A", "B\"", "C"}), "\"A\",\"B\"\"\",\"C\"");
}

TEST(OracleDBHelper, HostileNamesAndValuesKeepTheirMeaning) { CheckRoundTrip(TOracleDBHelper()); }

TEST(DBFDBHelper, HostileNamesAndValuesKeepTheirMeaning) { CheckRoundTrip(TDBFDBHelper()); }

// Brackets inside DBF names get no special treatment; only double quotes are doubled.
TEST(DBFDBHelper, Dialect) {
    TDBFDBHelper h;
    // One quoting for every name: double quotes, inner ones doubled.
    EXPECT_EQ(h.QuoteName("NAME"), "\"NAME\"");
    EXPECT_EQ(h.QuoteName("GROUP"), "\"GROUP\"");
    EXPECT_EQ(h.QuoteName("expense categories"), "\"expense categories\"");
    EXPECT_EQ(h.QuoteName("a[b"), "\"a[b\"");
    EXPECT_EQ(h.QuoteName("a]b"), "\"a]b\"");
    EXPECT_EQ(h.QuoteName("[a;b]"), "\"[a;b]\"");
    EXPECT_EQ(h.QuoteName("a]\"b"), "\"a]\"\"b\"");
    EXPECT_EQ(h.QualifyName("S", "T"), "\"S\".\"T\"");
    EXPECT_FALSE(h.HasStringToDateFunction());
    EXPECT_EQ(h.GetStringToDateFunction(TFieldType::ftDateTime), "");
    EXPECT_EQ(h.CurrentDateFunction(), "");
    EXPECT_EQ(h.BlobTypeName(), "General");
    EXPECT_EQ(h.ClobTypeName(), "Memo");
    // No row limit is added in this dialect.
    EXPECT_EQ(h.LimitRows("select * from [T]", 5), "select * from [T]");
    EXPECT_EQ(h.DateColumnExpr("D", "yyyy"), "\"D\"");
    EXPECT_EQ(h.NumberColumnExpr("N", "999"), "\"N\"");
    // Only the inner quote is doubled; the caller adds the surrounding quotes.
    EXPECT_EQ(h.QuoteString("it's"), "it''s");
}

// Plain dates and times use to_date, timestamps to_timestamp, offset timestamps to_timestamp_tz;
// types that are not dates get no function.
TEST(OracleDBHelper, DateFunctionsByFieldType) {
    TOracleDBHelper h;
    EXPECT_TRUE(h.HasStringToDateFunction());
    const struct {
        TFieldType type;
        const char* fn;
    } cases[] = {
        {TFieldType::ftDate, "to_date"},
        {TFieldType::ftTime, "to_date"},
        {TFieldType::ftDateTime, "to_date"},
        {TFieldType::ftTimeStamp, "to_timestamp"},
        {TFieldType::ftOraTimeStamp, "to_timestamp"},
        {TFieldType::ftTimeStampOffset, "to_timestamp_tz"},
        {TFieldType::ftString, ""},
        {TFieldType::ftInteger, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(h.GetStringToDateFunction(c.type), c.fn) << FieldTypeName(c.type);
    EXPECT_EQ(h.CurrentDateFunction(), "sysdate");
    EXPECT_EQ(h.CurrentDateSQL(), "select sysdate from dual");
    EXPECT_EQ(h.ParamPlaceholder("p_X_0", "DATE"), ":p_X_0");
    EXPECT_EQ(h.BlobTypeName(), "BLOB");
    EXPECT_EQ(h.ClobTypeName(), "CLOB");
    EXPECT_EQ(h.CommitInterval(), 1000);
}

// An empty or "Default" format only quotes the column; any other format wraps it in to_char and
// aliases the result back to the column name.
TEST(OracleDBHelper, ColumnExpressions) {
    TOracleDBHelper h;
    EXPECT_EQ(h.DateColumnExpr("BIRTH", ""), "\"BIRTH\"");
    EXPECT_EQ(h.DateColumnExpr("BIRTH", "Default"), "\"BIRTH\"");
    EXPECT_EQ(h.DateColumnExpr("BIRTH", "YYYY-MM-DD"), "to_char(\"BIRTH\",'YYYY-MM-DD') \"BIRTH\"");
    EXPECT_EQ(h.NumberColumnExpr("QTY", ""), "\"QTY\"");
    EXPECT_EQ(h.NumberColumnExpr("QTY", "999.99"), "ltrim(to_char(\"QTY\",'999.99')) \"QTY\"");
    // A format cannot end its literal.
    EXPECT_EQ(h.DateColumnExpr("D", "YYYY') from x --"), "to_char(\"D\",'YYYY'') from x --') \"D\"");
    EXPECT_EQ(h.NumberColumnExpr("N", "9'9"), "ltrim(to_char(\"N\",'9''9')) \"N\"");
}

// A query without WHERE gets ROWNUM appended; otherwise it is wrapped in a subquery. The match is
// on plain text, so "WHERE" inside a quoted name also leads to the wrapped form, which is valid
// for any query.
TEST(OracleDBHelper, LimitRows) {
    TOracleDBHelper h;
    EXPECT_EQ(h.LimitRows("select * from \"T\"", 10), "select * from \"T\" where ROWNUM <= 10");
    EXPECT_EQ(h.LimitRows("select * from T WHERE A=1", 5),
              "select * from (select * from T WHERE A=1) where ROWNUM <= 5");
    EXPECT_EQ(h.LimitRows("select * from \"SOMEWHERE\"", 3),
              "select * from (select * from \"SOMEWHERE\") where ROWNUM <= 3");
}

// PIVOT and UNPIVOT are matched in any case but only as whole words, so "pivoted" does not block
// the record count.
TEST(OracleDBHelper, RecordCountAndBulkLoader) {
    TOracleDBHelper h;
    TUniConnection c;
    EXPECT_TRUE(h.CanUseRecordCount(c, "select * from t"));
    EXPECT_FALSE(h.CanUseRecordCount(c, "select * from t PIVOT (sum(x) for y in (1))"));
    EXPECT_FALSE(h.CanUseRecordCount(c, "select * from t unpivot (x for y in (a))"));
    EXPECT_TRUE(h.CanUseRecordCount(c, "select pivoted, unpivoted from t"));

    bmtest::TempDir dir;
    // The home lookup is a replaceable static; it is replaced with the temporary directory here
    // and restored at the end.
    const auto saved = TOracleDBHelper::OracleHomeLookup;
    TOracleDBHelper::OracleHomeLookup = [&] { return dir.path().string(); };
    EXPECT_FALSE(h.CanUseBulkLoader(c));
    // The bulk loader is usable only once bin/sqlldr.exe exists under the home, and only while
    // Direct is not FALSE.
    std::filesystem::create_directories(dir.path() / "bin");
    bmtest::WriteFile((dir.path() / "bin" / "sqlldr.exe").string(), "");
    EXPECT_TRUE(h.CanUseBulkLoader(c));
    c.SetSpecificOption("Direct=FALSE");
    EXPECT_FALSE(h.CanUseBulkLoader(c));
    c.SetSpecificOption("Direct=True");
    EXPECT_TRUE(h.CanUseBulkLoader(c));
    TOracleDBHelper::OracleHomeLookup = [] { return std::string(); };
    EXPECT_FALSE(h.CanUseBulkLoader(c));
    TOracleDBHelper::OracleHomeLookup = saved;
}

// Placeholders pair with columns by position; the key goes in ON, every other column in UPDATE
// SET, and all columns in INSERT; lines are separated by CRLF.
TEST(OracleDBHelper, MergeStatement) {
    TOracleDBHelper h;
    const std::vector<std::string> cols = {"ID", "NAME", "QTY"};
    const std::vector<std::string> ph = {":p_ID_0", ":p_NAME_0", ":p_QTY_0"};
    EXPECT_EQ(h.BuildUpsertSQL("APP", "SALES", ph, cols, "ID"),
              "MERGE INTO \"APP\".\"SALES\" USING dual ON (\"ID\"=:p_ID_0)\r\n"
              "WHEN MATCHED THEN UPDATE SET \"NAME\"=:p_NAME_0,\"QTY\"=:p_QTY_0\r\n"
              "WHEN NOT MATCHED THEN INSERT (\"ID\",\"NAME\",\"QTY\")\r\n"
              "VALUES (:p_ID_0,:p_NAME_0,:p_QTY_0)");
    // Key in the middle and last, and found without regard to case.
    EXPECT_EQ(h.BuildUpsertSQL("", "T", ph, cols, "name"),
              "MERGE INTO \"T\" USING dual ON (\"NAME\"=:p_NAME_0)\r\n"
              "WHEN MATCHED THEN UPDATE SET \"ID\"=:p_ID_0,\"QTY\"=:p_QTY_0\r\n"
              "WHEN NOT MATCHED THEN INSERT (\"ID\",\"NAME\",\"QTY\")\r\n"
              "VALUES (:p_ID_0,:p_NAME_0,:p_QTY_0)");
    EXPECT_NE(h.BuildUpsertSQL("", "T", ph, cols, "QTY").find("UPDATE SET \"ID\"=:p_ID_0,\"NAME\"=:p_NAME_0\r\n"),
              std::string::npos);
    // A key not among the columns throws, and so does a placeholder count that differs from the
    // column count.
    EXPECT_THROW(h.BuildUpsertSQL("", "T", ph, cols, "MISSING"), std::runtime_error);
    EXPECT_THROW(h.BuildUpsertSQL("", "T", {":a"}, cols, "ID"), std::runtime_error);
    // A hostile column name stays inside its quotes.
    const std::string merge = h.BuildUpsertSQL("", "T", {":p_a", ":p_b"}, {"K", "x\") ; drop table t --"}, "K");
    EXPECT_NE(merge.find("\"x\"\") ; drop table t --\"=:p_b"), std::string::npos);
}

TEST(DBHelper, TextLiteralsCarryControlCharactersAsFunctions) {
    // A NUL or another control character inside a literal breaks a script
    // file; they are joined in as chr()/char() so that the file replays.
    const std::string text = std::string("a\0b'c", 5) + "\x01\x1A\x7F\td";
    // Each control character splits the literal into a chr() call; the tab stays inside, and two
    // control characters in a row leave an empty literal between them.
    EXPECT_EQ(TOracleDBHelper().TextLiteral(text), "'a'||chr(0)||'b''c'||chr(1)||''||chr(26)||''||chr(127)||'\td'");
    EXPECT_EQ(TOracleDBHelper().TextLiteral("plain"), "'plain'");
    // SQLite reads the DBF dialect's form back to the same text.
    SqliteDb db;
    // hex() exposes every byte, NUL included, so a value cut short or altered would show.
    EXPECT_EQ(db.Column("select hex(" + TDBFDBHelper().TextLiteral(text) + ")"),
              (std::vector<std::string>{"6100622763011A7F0964"}));
}
