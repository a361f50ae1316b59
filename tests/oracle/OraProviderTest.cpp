// The "Oracle" provider through the data access layer against the test
// server: typed binds, field types of a description, array DML with per-row
// counts and batch errors, LONG binds into CLOB/BLOB columns read back whole,
// fetches across batches, compressed rows, extra server messages, split
// packets, metadata kinds and liveness.
#include "OraTestServer.h"

#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "oracle/UOraProvider.h"

#include <gtest/gtest.h>

namespace {

// Owns a test server and a connection to it. Members are destroyed in reverse order, so Conn is
// torn down while Server still exists.
struct TSession {
    oratest::TTestServer Server;
    TUniConnection Conn;
    // args go to the test server unchanged, for example "--compress-rows" from the parameterised
    // fetch test.
    explicit TSession(std::vector<std::string> args = {}) : Server(std::move(args)) {}
    // Returns false with a reason only when the server cannot start, which lets tests skip. A
    // failure inside Conn.Open is not turned into false.
    bool Open(std::string& why, bool unicode = false) {
        if (!Server.Start(why)) return false;
        RegisterOracleProvider();
        Conn.ProviderName = "Oracle";
        // This is the host:port:SID form; ServerTextsAndAliases checks the other ways of naming
        // the server.
        Conn.Server = Server.HostPort() + ":ORCL";
        Conn.Username = "scott";
        Conn.Password = "tiger";
        Conn.SetSpecificOption("Direct=True");
        // The unicode argument switches UseUnicode; only the national-character test passes true.
        Conn.SetSpecificOption(std::string("UseUnicode=") + (unicode ? "True" : "False"));
        Conn.Open();
        return true;
    }
    void Exec(const std::string& sql) {
        TUniQuery q(&Conn);
        q.SetSQL(sql);
        q.Execute();
    }
    // fetchRows sets the query's fetch batch size. Every field value of every row is copied until
    // Eof, so the result holds the whole set.
    std::vector<std::vector<TDAValue>> Rows(const std::string& sql, int fetchRows = 50) {
        TUniQuery q(&Conn);
        q.FetchRows = fetchRows;
        q.SetSQL(sql);
        q.Open();
        std::vector<std::vector<TDAValue>> out;
        for (; !q.Eof(); q.Next()) {
            std::vector<TDAValue> r;
            for (const auto& f : q.Fields()) r.push_back(f.Value);
            out.push_back(r);
        }
        return out;
    }
};

// Skips the calling test when the server cannot start. It is a macro because GTEST_SKIP must
// return from the test body itself. do/while(0) makes it a single statement, and ##__VA_ARGS__
// drops the comma when no unicode flag is given.
#define ORA_OPEN(s, ...)                                          \
    do {                                                          \
        std::string why_;                                         \
        if (!(s).Open(why_, ##__VA_ARGS__)) GTEST_SKIP() << why_; \
    } while (0)

}  // namespace

// Binds one value of each field type, inserts it, and reads it back both as text and as a field
// type.
TEST(OraProvider, TypedBindsRoundTrip) {
    TSession s;
    ORA_OPEN(s);
    s.Exec("create table tb (i number(9), l number(18), n number(12,3), f number, d date, ts timestamp(6), "
           "s varchar2(50), b raw(16), flag number(1))");
    TUniQuery q(&s.Conn);
    q.SetSQL("insert into tb values (:i, :l, :n, :f, :d, :ts, :s, :b, :flag)");
    auto set = [&](const char* name, TFieldType t, const char* v) {
        auto& p = q.ParamByName(name);
        p.DataType = t;
        p.Value = v ? TDAValue::Of(v) : TDAValue::Null();
    };
    set("i", TFieldType::ftInteger, "-123456789");
    set("l", TFieldType::ftLargeint, "123456789012345678");
    set("n", TFieldType::ftBCD, "123456789.125");
    set("f", TFieldType::ftFloat, "0.1");
    set("d", TFieldType::ftDateTime, "2024-02-29 13:45:59");
    set("ts", TFieldType::ftTimeStamp, "2024-02-29 13:45:59.123456");
    set("s", TFieldType::ftString, "h\xC3\xA9llo");
    // Set directly rather than through set(), because set() takes a C string and would stop at the
    // embedded zero byte.
    q.ParamByName("b").DataType = TFieldType::ftBytes;
    q.ParamByName("b").Value = TDAValue::Of(std::string("\x01\x00\xFF", 3));
    set("flag", TFieldType::ftBoolean, "True");
    // Only one row is expected to be affected by this single-row insert.
    q.Execute();
    EXPECT_EQ(q.RowsAffected(), 1);
    set("i", TFieldType::ftInteger, nullptr);
    set("s", TFieldType::ftString, "");
    // Reuses the other binds and changes only i to NULL and s to an empty string.
    q.Execute();
    s.Conn.Commit();

    TUniQuery r(&s.Conn);
    r.SetSQL("select i, l, n, f, d, ts, s, b, flag from tb order by l");
    r.Open();
    ASSERT_FALSE(r.Eof());
    EXPECT_EQ(r.Field(0).AsString(), "-123456789");
    EXPECT_EQ(r.Field(1).AsString(), "123456789012345678");
    EXPECT_EQ(r.Field(2).AsString(), "123456789.125");
    EXPECT_EQ(r.Field(3).AsString(), "0.1");
    EXPECT_EQ(r.Field(4).AsString(), "2024-02-29 13:45:59");
    EXPECT_EQ(r.Field(5).AsString(), "2024-02-29 13:45:59.123456");
    EXPECT_EQ(r.Field(6).AsString(), "h\xC3\xA9llo");
    EXPECT_EQ(r.Field(7).AsString(), std::string("\x01\x00\xFF", 3));
    // The boolean "True" bound into number(1) reads back as "1".
    EXPECT_EQ(r.Field(8).AsString(), "1");
    // The field type follows the column's precision: number(9) gives ftInteger and number(18)
    // gives ftLargeint, matching ColumnTypesMapToFieldTypes.
    EXPECT_EQ(r.Field(0).DataType(), TFieldType::ftInteger);
    EXPECT_EQ(r.Field(1).DataType(), TFieldType::ftLargeint);
    EXPECT_EQ(r.Field(4).DataType(), TFieldType::ftDateTime);
    EXPECT_EQ(r.Field(5).DataType(), TFieldType::ftTimeStamp);
    EXPECT_EQ(r.Field(6).DataType(), TFieldType::ftString);
    EXPECT_EQ(r.Field(7).DataType(), TFieldType::ftBytes);
    r.Next();
    ASSERT_FALSE(r.Eof());
    // The empty string bound for s comes back as NULL, as Oracle stores an empty VARCHAR2 as NULL.
    EXPECT_TRUE(r.Field(0).IsNull());
    EXPECT_TRUE(r.Field(6).IsNull());
}

// Batch errors report each failing row by index while the other rows are still inserted. Row 7
// repeats id 3, which row 3 already holds, and row 42 has a NULL name. That leaves 500 - 2 = 498
// rows, with a count of 0 for each failed row.
TEST(OraProvider, ArrayInsertWithBatchErrors) {
    TSession s;
    ORA_OPEN(s);
    s.Exec("create table ta (id number(10) primary key, name varchar2(10) not null)");
    TUniQuery q(&s.Conn);
    q.SetSQL("insert into ta (id, name) values (:id, :name)");
    q.ParamByName("id").DataType = TFieldType::ftInteger;
    q.ParamByName("name").DataType = TFieldType::ftString;
    std::vector<std::vector<TDAValue>> rows;
    for (int i = 0; i < 500; ++i)
        rows.push_back({TDAValue::Of(std::to_string(i)), TDAValue::Of("n" + std::to_string(i))});
    rows[7] = {TDAValue::Of("3"), TDAValue::Of("dup")};   // duplicate key
    rows[42] = {TDAValue::Of("4200"), TDAValue::Null()};  // not null
    TDAArrayResult res;
    q.ExecuteArray(rows, res);
    ASSERT_EQ(res.Errors.size(), 2u);
    EXPECT_EQ(res.Errors[0].Row, 7);
    EXPECT_EQ(res.Errors[0].Code, 1);
    EXPECT_NE(res.Errors[0].Message.find("ORA-00001"), std::string::npos) << res.Errors[0].Message;
    EXPECT_EQ(res.Errors[1].Row, 42);
    EXPECT_NE(res.Errors[1].Message.find("ORA-01400"), std::string::npos) << res.Errors[1].Message;
    EXPECT_EQ(res.RowsAffected, 498);
    ASSERT_EQ(res.RowCounts.size(), 500u);
    EXPECT_EQ(res.RowCounts[0], 1);
    EXPECT_EQ(res.RowCounts[7], 0);
    s.Conn.Commit();
    auto count = s.Rows("select count(*) from ta");
    EXPECT_EQ(count[0][0].Data, "498");
}

// ExecuteArrayUntilError keeps the rows before the first failure and never tries the rows after
// it. Trace: case 2 fails at once on id 1, so id 4 is not inserted. Case 3 inserts 4 and 5, then
// fails on "toolong" (7 characters against varchar2(5)), so 7 is not tried. Case 4 inserts 7 and
// 8, then fails on id 2. Id 6 never arrives.
TEST(OraProvider, ArrayInsertUntilErrorStopsAtTheFailingRow) {
    TSession s;
    ORA_OPEN(s);
    s.Exec("create table tu (id number(10) primary key, name varchar2(5))");
    TUniQuery q(&s.Conn);
    q.SetSQL("insert into tu (id, name) values (:id, :name)");
    q.ParamByName("id").DataType = TFieldType::ftInteger;
    q.ParamByName("name").DataType = TFieldType::ftString;
    struct Case {
        std::vector<std::vector<TDAValue>> rows;
        // failed is the index of the row that should fail, or -1 when every row should succeed.
        int64_t failed;  // -1: none
        const char* error;
    };
    auto row = [](const char* id, const char* name) {
        return std::vector<TDAValue>{TDAValue::Of(id), TDAValue::Of(name)};
    };
    const std::vector<Case> cases = {
        {{row("1", "a"), row("2", "b"), row("3", "c")}, -1, ""},
        {{row("1", "dup"), row("4", "d")}, 0, "ORA-00001"},
        {{row("4", "d"), row("5", "e"), row("6", "toolong"), row("7", "g")}, 2, "ORA-12899"},
        {{row("7", "g"), row("8", "h"), row("2", "dup")}, 2, "ORA-00001"},
    };
    for (const Case& c : cases) {
        TDAArrayResult res;
        q.ExecuteArrayUntilError(c.rows, res);
        // done is the number of rows before the failing one, or all of them when none fails.
        const int64_t done = c.failed < 0 ? static_cast<int64_t>(c.rows.size()) : c.failed;
        EXPECT_EQ(res.RowsAffected, done);
        EXPECT_EQ(res.RowCounts.size(), static_cast<size_t>(done));
        if (c.failed < 0) {
            EXPECT_TRUE(res.Errors.empty());
            continue;
        }
        ASSERT_EQ(res.Errors.size(), 1u);
        EXPECT_EQ(res.Errors[0].Row, c.failed);
        EXPECT_NE(res.Errors[0].Message.find(c.error), std::string::npos) << res.Errors[0].Message;
    }
    s.Conn.Commit();
    auto ids = s.Rows("select id from tu order by id");
    std::vector<std::string> got;
    for (const auto& r : ids) got.push_back(r[0].Data);
    EXPECT_EQ(got, (std::vector<std::string>{"1", "2", "3", "4", "5", "7", "8"}));
}

TEST(OraProvider, LongBindsIntoLobsAndBack) {
    TSession s;
    ORA_OPEN(s);
    s.Exec("create table tl (id number(5), c clob, b blob)");
    std::string text;
    // Each line ends with a multibyte UTF-8 character, and the text grows until it reaches at
    // least 100000 bytes.
    for (int i = 0; text.size() < 100000; ++i) text += "line " + std::to_string(i) + " \xC3\xA4\n";
    std::string bin(70000, '\0');
    // Because 7 is odd, i * 7 modulo 256 runs through every byte value, zero included, within each
    // 256 bytes.
    for (size_t i = 0; i < bin.size(); ++i) bin[i] = static_cast<char>(i * 7);
    TUniQuery q(&s.Conn);
    q.SetSQL("insert into tl (id, c, b) values (:id, :c, :b)");
    q.ParamByName("id").DataType = TFieldType::ftInteger;
    q.ParamByName("c").DataType = TFieldType::ftMemo;
    q.ParamByName("b").DataType = TFieldType::ftBlob;
    TDAArrayResult res;
    // One long row and one short row go in the same array call, and both must read back whole.
    q.ExecuteArray({{TDAValue::Of("1"), TDAValue::Of(text), TDAValue::Of(bin)},
                    {TDAValue::Of("2"), TDAValue::Of("short"), TDAValue::Of("xy")}},
                   res);
    EXPECT_TRUE(res.Errors.empty());
    EXPECT_EQ(res.RowsAffected, 2);
    s.Conn.Commit();
    TUniQuery r(&s.Conn);
    r.SetSQL("select id, c, b from tl order by id");
    r.Open();
    ASSERT_FALSE(r.Eof());
    EXPECT_EQ(r.Field(1).DataType(), TFieldType::ftMemo);
    EXPECT_EQ(r.Field(2).DataType(), TFieldType::ftBlob);
    EXPECT_EQ(r.Field(1).AsString(), text);
    EXPECT_EQ(r.Field(2).AsString(), bin);
    r.Next();
    EXPECT_EQ(r.Field(1).AsString(), "short");
    EXPECT_EQ(r.Field(2).AsString(), "xy");
}

// An nvarchar2 bound as ftWideString with UseUnicode on must round-trip a character outside the
// Basic Multilingual Plane.
TEST(OraProvider, NationalCharactersWithUseUnicode) {
    TSession s;
    ORA_OPEN(s, true);
    s.Exec("create table tn (id number(5), n nvarchar2(20), v varchar2(20))");
    TUniQuery q(&s.Conn);
    q.SetSQL("insert into tn values (1, :n, :v)");
    q.ParamByName("n").DataType = TFieldType::ftWideString;
    q.ParamByName("n").Value = TDAValue::Of("\xE2\x82\xAC uro \xF0\x9F\x98\x80");
    q.ParamByName("v").DataType = TFieldType::ftString;
    q.ParamByName("v").Value = TDAValue::Of("plain");
    q.Execute();
    TUniQuery r(&s.Conn);
    r.SetSQL("select n, v from tn");
    r.Open();
    ASSERT_FALSE(r.Eof());
    EXPECT_EQ(r.Field(0).AsString(), "\xE2\x82\xAC uro \xF0\x9F\x98\x80");
    EXPECT_EQ(r.Field(1).AsString(), "plain");
}

class OraProviderModes : public ::testing::TestWithParam<std::vector<std::string>> {};

// 1234 rows fetched 97 at a time give 12 full batches (1164 rows) and a final batch of 70. grp
// runs in blocks of 50 equal values and val is NULL on every third row, so neighbouring rows share
// values.
TEST_P(OraProviderModes, FetchAcrossBatches) {
    TSession s(GetParam());
    ORA_OPEN(s);
    s.Exec("create table tf (id number(10), grp varchar2(10), val number)");
    TUniQuery q(&s.Conn);
    q.SetSQL("insert into tf values (:id, :grp, :val)");
    q.ParamByName("id").DataType = TFieldType::ftInteger;
    q.ParamByName("grp").DataType = TFieldType::ftString;
    q.ParamByName("val").DataType = TFieldType::ftFloat;
    std::vector<std::vector<TDAValue>> rows;
    for (int i = 0; i < 1234; ++i)
        rows.push_back({TDAValue::Of(std::to_string(i)), TDAValue::Of(i % 100 < 50 ? "same" : "other"),
                        i % 3 ? TDAValue::Of("1.5") : TDAValue::Null()});
    TDAArrayResult res;
    q.ExecuteArray(rows, res);
    ASSERT_TRUE(res.Errors.empty());
    auto got = s.Rows("select id, grp, val from tf order by id", 97);
    ASSERT_EQ(got.size(), 1234u);
    for (int i = 0; i < 1234; ++i) {
        ASSERT_EQ(got[i][0].Data, std::to_string(i));
        ASSERT_EQ(got[i][1].Data, i % 100 < 50 ? "same" : "other");
        ASSERT_EQ(got[i][2].IsNull, i % 3 == 0) << i;
        if (i % 3) {
            ASSERT_EQ(got[i][2].Data, "1.5");
        }
    }
}

// The same test runs against the default server and against each of three altered server
// behaviours.
INSTANTIATE_TEST_SUITE_P(ServerModes, OraProviderModes,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--compress-rows"},
                                           std::vector<std::string>{"--extra-messages"},
                                           std::vector<std::string>{"--split-packets"}));

TEST(OraProvider, MetadataKinds) {
    TSession s;
    ORA_OPEN(s);
    s.Exec("create table tm (id number(10) not null, name varchar2(40 char), note clob)");
    s.Exec("create unique index tm_id on tm (id)");
    s.Exec("create index tm_name on tm (name, id)");
    TUniMetaData m(&s.Conn);
    m.MetaDataKind = "Tables";
    m.Restrictions = {{"TABLE_TYPE", "TABLE"}};
    m.Open();
    std::vector<std::string> tables;
    for (; !m.Eof(); m.Next()) tables.push_back(m.FieldByName("TABLE_NAME").AsString());
    EXPECT_NE(std::find(tables.begin(), tables.end(), "TM"), tables.end());

    m.MetaDataKind = "Columns";
    m.Restrictions = {{"TABLE_NAME", "TM"}};
    m.Open();
    std::vector<std::string> cols;
    for (; !m.Eof(); m.Next())
        cols.push_back(m.FieldByName("COLUMN_NAME").AsString() + ":" + m.FieldByName("DATA_TYPE").AsString() + ":" +
                       m.FieldByName("NULLABLE").AsString());
    // Columns come in table order. NULLABLE is 0 only for the NOT NULL id, and "40 char" still
    // reports as VARCHAR2.
    EXPECT_EQ(cols, (std::vector<std::string>{"ID:NUMBER:0", "NAME:VARCHAR2:1", "NOTE:CLOB:1"}));

    m.MetaDataKind = "Indexes";
    m.Restrictions = {{"TABLE_NAME", "TM"}};
    m.Open();
    std::map<std::string, std::string> idx;
    for (; !m.Eof(); m.Next()) idx[m.FieldByName("INDEX_NAME").AsString()] = m.FieldByName("UNIQUE").AsString();
    EXPECT_EQ(idx["TM_ID"], "1");
    EXPECT_EQ(idx["TM_NAME"], "0");

    m.MetaDataKind = "IndexColumns";
    m.Restrictions = {{"TABLE_NAME", "TM"}, {"INDEX_NAME", "TM_NAME"}};
    m.Open();
    std::vector<std::string> ic;
    for (; !m.Eof(); m.Next()) ic.push_back(m.FieldByName("COLUMN_NAME").AsString());
    // Index columns follow their order in the index (name, id), not their order in the table.
    EXPECT_EQ(ic, (std::vector<std::string>{"NAME", "ID"}));
}

// After the server stops, Ping must report false, and a query must fail with a message starting
// with "ORA-03".
TEST(OraProvider, PingAndDroppedConnection) {
    TSession s;
    ORA_OPEN(s);
    EXPECT_TRUE(s.Conn.Ping());
    EXPECT_FALSE(s.Conn.ServerVersion().empty());
    s.Server.Stop();
    EXPECT_FALSE(s.Conn.Ping());
    TUniQuery q(&s.Conn);
    q.SetSQL("select 1 from dual");
    try {
        q.Open();
        FAIL() << "query on a dropped connection succeeded";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("ORA-03", 0), 0u) << e.what();
    }
}

// The alias file defines TESTDB.WORLD. It is reached both by the bare name in Server and by the
// lower-case full name in Database.
TEST(OraProvider, ServerTextsAndAliases) {
    oratest::TTestServer server;
    std::string why;
    if (!server.Start(why)) GTEST_SKIP() << why;
    RegisterOracleProvider();
    bmtest::TempDir dir;
    bmtest::WriteFile(dir.file("tnsnames.ora"),
                      "# test aliases\nTESTDB.WORLD = (DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=127.0.0.1)(PORT=" +
                          std::to_string(server.Port()) + "))(CONNECT_DATA=(SERVICE_NAME=ORCLPDB1)))\n");
    struct TCase {
        std::string Server;
        int Port;
        std::string Database;
    };
    const std::string hp = server.HostPort();
    const TCase cases[] = {
        {hp + ":ORCL", 0, ""},                 // host:port:SID
        {hp + ":ORCLPDB1", 0, ""},             // host:port:service (SID refused, service taken)
        {hp + "/ORCLPDB1", 0, ""},             // easy connect
        {"127.0.0.1", server.Port(), "ORCL"},  // separate host, port and SID
        {"TESTDB", 0, ""},                     // alias
        {"", 0, "testdb.world"},               // alias in Database
    };
    for (const TCase& c : cases) {
        TUniConnection conn;
        conn.ProviderName = "Oracle";
        conn.Server = c.Server;
        conn.Port = c.Port;
        conn.Database = c.Database;
        conn.Username = "scott";
        conn.Password = "tiger";
        conn.SetSpecificOption("TnsNamesFile=" + dir.file("tnsnames.ora"));
        conn.SetSpecificOption("ConnectMode=cmNormal");
        conn.Open();
        EXPECT_TRUE(conn.Ping()) << c.Server << c.Database;
        conn.Close();
    }
    // A wrong password must fail with a message starting with ORA-01017.
    TUniConnection bad;
    bad.ProviderName = "Oracle";
    bad.Server = hp + ":ORCL";
    bad.Username = "scott";
    bad.Password = "nope";
    try {
        bad.Open();
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("ORA-01017", 0), 0u) << e.what();
    }
}

// For NUMBER: precision up to 9 maps to ftInteger, 10 to 18 to ftLargeint, and 19 to ftFMTBcd. A
// positive scale maps to ftBCD. Scale -127 maps to ftFMTBcd with precision 0, but to FLOAT/ftFloat
// with precision 126. CsForm 2 selects the wide types.
TEST(OraProvider, ColumnTypesMapToFieldTypes) {
    using ora::TColumnInfo;
    struct TCase {
        uint8_t Type, CsForm;
        int Precision, Scale;
        TFieldType Expected;
        const char* Native;
    };
    const TCase cases[] = {
        {ora::otVarchar, 1, 0, 0, TFieldType::ftString, "VARCHAR2"},
        {ora::otChar, 1, 0, 0, TFieldType::ftString, "CHAR"},
        {ora::otVarchar, 2, 0, 0, TFieldType::ftWideString, "NVARCHAR2"},
        {ora::otNumber, 0, 9, 0, TFieldType::ftInteger, "NUMBER"},
        {ora::otNumber, 0, 10, 0, TFieldType::ftLargeint, "NUMBER"},
        {ora::otNumber, 0, 18, 0, TFieldType::ftLargeint, "NUMBER"},
        {ora::otNumber, 0, 19, 0, TFieldType::ftFMTBcd, "NUMBER"},
        {ora::otNumber, 0, 12, 2, TFieldType::ftBCD, "NUMBER"},
        {ora::otNumber, 0, 0, -127, TFieldType::ftFMTBcd, "NUMBER"},
        {ora::otNumber, 0, 126, -127, TFieldType::ftFloat, "FLOAT"},
        {ora::otBinaryDouble, 0, 0, 0, TFieldType::ftFloat, "BINARY_DOUBLE"},
        {ora::otDate, 0, 0, 0, TFieldType::ftDateTime, "DATE"},
        {ora::otTimestamp, 0, 0, 6, TFieldType::ftTimeStamp, "TIMESTAMP"},
        {ora::otClob, 1, 0, 0, TFieldType::ftMemo, "CLOB"},
        {ora::otClob, 2, 0, 0, TFieldType::ftWideMemo, "NCLOB"},
        {ora::otBlob, 0, 0, 0, TFieldType::ftBlob, "BLOB"},
        {ora::otRaw, 0, 0, 0, TFieldType::ftBytes, "RAW"},
        {ora::otLong, 1, 0, 0, TFieldType::ftMemo, "LONG"},
        {ora::otLongRaw, 0, 0, 0, TFieldType::ftBlob, "LONG RAW"},
    };
    for (const TCase& c : cases) {
        TColumnInfo col;
        col.Name = "C";
        col.OraType = c.Type;
        col.CsForm = c.CsForm;
        col.Precision = c.Precision;
        col.Scale = c.Scale;
        col.CharSize = 40;
        col.BufferSize = 160;
        // A column that is not nullable must give a field with Required set.
        col.Nullable = false;
        const TDAFieldDef d = ora::OracleFieldDef(col);
        // Types are compared by name so a failure prints readable type names.
        EXPECT_EQ(FieldTypeName(d.DataType), FieldTypeName(c.Expected)) << c.Native << " " << c.Precision;
        EXPECT_EQ(d.NativeType, c.Native);
        EXPECT_TRUE(d.Required);
    }
}

// The same prepared query is reopened with new bind values. The third round repeats the first to
// show that it can go back, and the CLOB column is read on every round.
TEST(OraProvider, PreparedQueryRunsAgainWithNewBinds) {
    TSession s;
    ORA_OPEN(s);
    s.Exec("create table tr (id number(5), c clob)");
    s.Exec("insert into tr values (1, 'one')");
    s.Exec("insert into tr values (2, 'two')");
    TUniQuery q(&s.Conn);
    q.SetSQL("select id, c from tr where id >= :lo order by id");
    q.ParamByName("lo").DataType = TFieldType::ftInteger;
    for (const auto& [lo, first, count] :
         {std::tuple{"1", "one", 2}, std::tuple{"2", "two", 1}, std::tuple{"1", "one", 2}}) {
        q.ParamByName("lo").Value = TDAValue::Of(lo);
        q.Open();
        ASSERT_FALSE(q.Eof()) << lo;
        EXPECT_EQ(q.Field(1).AsString(), first);
        int n = 0;
        for (; !q.Eof(); q.Next()) ++n;
        EXPECT_EQ(n, count) << lo;
    }
}

TEST(OraProvider, LargeValuesInMergeGoThroughTemporaryLobs) {
    TSession s;
    ORA_OPEN(s);
    s.Exec("create table tt (id number(5) primary key, c clob, b blob)");
    std::string text(60000, 'q');
    text += "\xC3\xA4nd";
    std::string bin(50000, '\x07');
    TUniQuery q(&s.Conn);
    // :id, :c and :b each occur twice in the MERGE, and the large values must still arrive whole
    // in both the column text and the bytes.
    q.SetSQL("merge into tt d using dual on (d.id = :id) "
             "when matched then update set d.c = :c, d.b = :b "
             "when not matched then insert (id, c, b) values (:id, :c, :b)");
    q.ParamByName("id").DataType = TFieldType::ftInteger;
    q.ParamByName("c").DataType = TFieldType::ftMemo;
    q.ParamByName("b").DataType = TFieldType::ftBlob;
    q.ParamByName("id").Value = TDAValue::Of("1");
    q.ParamByName("c").Value = TDAValue::Of(text);
    q.ParamByName("b").Value = TDAValue::Of(bin);
    q.Execute();
    EXPECT_EQ(q.RowsAffected(), 1);
    auto rows = s.Rows("select c, b from tt where id = 1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].Data, text);
    EXPECT_EQ(rows[0][1].Data, bin);
}

// Array binds may look at the rows' texts instead of copying them: every
// column then has the same type, size, long flag and value per row as the
// copied one, and its texts are the rows' own.
TEST(OraProvider, BindColumnsReferringToTheRowsEqualTheCopiedOnes) {
    using enum TFieldType;
    // Indices used below: 0 ftString, 3 ftWideString, 4 ftBytes, 6 ftInteger and 7 ftDateTime.
    const std::vector<TFieldType> types = {ftString, ftMemo,    ftOraClob, ftWideString,
                                           ftBytes,  ftOraBlob, ftInteger, ftDateTime};
    std::vector<TDAParam> params;
    std::string columns, values;
    for (size_t j = 0; j < types.size(); ++j) {
        params.push_back({"P" + std::to_string(j), types[j], {}});
        columns += (j ? ",C" : "C") + std::to_string(j);
        values += (j ? ",:P" : ":P") + std::to_string(j);
    }
    const std::string longText(5000, 'x'), shortText = "k\xC3\xA9y";
    std::vector<std::vector<TDAValue>> rows;
    // Per row: null, empty, short, long texts across the columns.
    for (int r = 0; r < 6; ++r) {
        std::vector<TDAValue> row;
        for (size_t j = 0; j < types.size(); ++j) {
            // k = (r + j) % 4 rotates null, empty, short and long values so that every text column
            // sees each kind. For column 0, rows 0 to 3 give null, empty, short and long. Integer
            // and date columns only tell null (k == 0) from a value.
            const int k = (r + static_cast<int>(j)) % 4;
            if (types[j] == ftInteger) row.push_back(k == 0 ? TDAValue::Null() : TDAValue::Of(std::to_string(r * 7)));
            else if (types[j] == ftDateTime)
                row.push_back(k == 0 ? TDAValue::Null() : TDAValue::Of("2024-02-29 10:11:12"));
            else
                row.push_back(k == 0   ? TDAValue::Null()
                              : k == 1 ? TDAValue::Of("")
                              : k == 2 ? TDAValue::Of(shortText + std::to_string(r))
                                       : TDAValue::Of(longText + std::to_string(r)));
        }
        rows.push_back(std::move(row));
    }
    // Two statement forms times two unicode settings give four runs.
    for (const std::string& sql : {"insert into T (" + columns + ") values (" + values + ")",
                                   "merge into T using dual on (1 = 0) when not matched then insert (" + columns +
                                       ") values (" + values + ")"}) {
        for (bool unicode : {false, true}) {
            SCOPED_TRACE(sql.substr(0, 6) + (unicode ? " unicode" : ""));
            const auto kind = ora::ClassifySql(sql);
            // Both calls use the same arguments, except that the trailing true asks for the column
            // to refer to the rows' texts.
            const auto copied = ora::BuildBindColumns(sql, kind, params, rows, unicode, 4000);
            const auto referring = ora::BuildBindColumns(sql, kind, params, rows, unicode, 4000, true);
            ASSERT_EQ(copied.size(), types.size());
            ASSERT_EQ(referring.size(), types.size());
            for (size_t j = 0; j < types.size(); ++j) {
                SCOPED_TRACE("column " + std::to_string(j));
                const ora::TBindColumn &a = copied[j], &b = referring[j];
                // A copied column never holds references.
                EXPECT_TRUE(a.Refs.empty());
                EXPECT_EQ(a.OraType, b.OraType);
                EXPECT_EQ(a.CsForm, b.CsForm);
                EXPECT_EQ(a.BufferSize, b.BufferSize);
                EXPECT_EQ(a.IsLong, b.IsLong);
                ASSERT_EQ(a.RowCount(), rows.size());
                ASSERT_EQ(b.RowCount(), rows.size());
                for (size_t r = 0; r < rows.size(); ++r) {
                    // ValueAt returns null for a NULL row value, and both forms must agree on
                    // which rows those are.
                    const std::string *x = a.ValueAt(r), *y = b.ValueAt(r);
                    ASSERT_EQ(x == nullptr, y == nullptr) << "row " << r;
                    if (!x) continue;
                    EXPECT_EQ(*x, *y) << "row " << r;
                    if (!b.Refs.empty()) {
                        // Pointer identity shows that the referring column points into rows
                        // itself, so rows must outlive that column.
                        EXPECT_EQ(y, &rows[r][j].Data) << "row " << r;
                    }
                }
            }
            // Plain texts and bytes are referred to; numbers, dates and
            // national texts are encoded.
            EXPECT_FALSE(referring[0].Refs.empty());
            EXPECT_FALSE(referring[4].Refs.empty());
            EXPECT_TRUE(referring[6].Refs.empty());
            EXPECT_TRUE(referring[7].Refs.empty());
            // National text is referred to only when unicode is off; with unicode on it is
            // encoded.
            EXPECT_EQ(referring[3].Refs.empty(), unicode);
        }
    }
}
