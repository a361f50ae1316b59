// The database writers against the Oracle test server: load types, typed
// parameters from texts, long texts, commits, and a failing row among good
// ones; all facts are read back with plain queries.
#include "core/UClassRegistry.h"
#include "core/ULogger.h"
#include "core/UMemoryLogAppender.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "db/UOracleDateFormatParser.h"
#include "engine/UOracleDBHelper.h"
#include "engine/UOracleWriter.h"
#include "db/USqlCreator.h"
#include "oracle/UOraProvider.h"
#include "support/OracleTestDb.h"
#include "support/OracleTestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One test server per fixture; the helper and parser classes are registered only when not yet
// present, so building several fixtures does no harm. The writer is bound to Conn and Struct, and
// Table must come before BeforeWork.
struct OracleDest {
    bmtest::OracleTestServer Server{bmtest::OracleTestServer::Options{}};
    TUniConnection Conn;
    TDBTableStruct Struct;
    TOracleWriter Writer;
    OracleDest() {
        if (!IsClassRegistered("UOracleDBHelper.TOracleDBHelper"))
            RegisterClassType<TOracleDBHelper>("UOracleDBHelper");
        if (!IsClassRegistered("UOracleDateFormatParser.TOracleDateFormatParser"))
            RegisterClassType<TOracleDateFormatParser>("UOracleDateFormatParser");
        RegisterOracleProvider();
        Struct.SetDBType("Oracle");
        Open(Conn);
        Writer.SetConnection(&Conn);
        Writer.SetTableStruct(&Struct);
    }
    // Also opens a second connection, which sees only committed rows.
    void Open(TUniConnection& c) { bmtest::OpenOracle(c, Server); }
    void Exec(const std::string& sql) { bmtest::ExecSql(Conn, sql); }
    std::vector<std::string> Rows(TUniConnection& c, const std::string& sql) { return bmtest::QueryRows(c, sql); }
    std::vector<std::string> Rows(const std::string& sql) { return Rows(Conn, sql); }
    // FieldTypes is cleared first; FieldNames gives the order that SetValue indexes follow.
    void Table(const std::string& name, const std::vector<std::pair<std::string, TFieldType>>& columns,
               const std::string& loadType, const std::string& key = "") {
        Struct.TableName = name;
        Struct.LoadType = loadType;
        Struct.UpdateKey = key;
        std::vector<std::string> names;
        Struct.FieldTypes.clear();
        for (const auto& [n, t] : columns) {
            names.push_back(n);
            Struct.FieldTypes[n] = t;
        }
        Struct.FieldNames = names;
    }
    // Values go by position into the fields named by Table.
    void Row(const std::vector<std::string>& values) {
        Writer.StartRecord();
        for (size_t i = 0; i < values.size(); ++i) Writer.SetValue(static_cast<int>(i), values[i]);
        Writer.Write();
    }
};

using bmtest::ErrorOf;

using enum TFieldType;

}  // namespace

TEST(OracleWriter, AppendTurnsTextsIntoExactTypedValues) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    OracleDest o;
    o.Exec("CREATE TABLE T (ID NUMBER(10), NAME VARCHAR2(40 CHAR), AMT NUMBER(20,4), BIG NUMBER(19), "
           "D DATE, TS TIMESTAMP(6), OK NUMBER(1))");
    o.Table("T",
            {{"ID", ftInteger},
             {"NAME", ftString},
             {"AMT", ftFloat},
             {"BIG", ftLargeint},
             {"D", ftDateTime},
             {"TS", ftTimeStamp},
             {"OK", ftBoolean}},
            "Append");
    // The description shows the table name quoted in Oracle style.
    EXPECT_EQ(o.Writer.GetDesc(), "To Table: \"T\"");
    o.Writer.BeforeWork();
    // The largest 64-bit integer and a number with four decimal places must arrive exact.
    o.Row({"1", "Grüße", "12345678901234.5678", "9223372036854775807", "2024-02-29 13:14:15", "2024-01-02 03:04:05.25",
           "True"});
    // For a string, "NULL" stays text; "(12)" becomes 12; "-", "null", the all-zero timestamp and
    // "N/A" arrive as NULL.
    o.Row({"(12)", "NULL", "-", "null", "1899-12-30 00:00:00", "0000-00-00 00:00:00.0", "N/A"});
    // "(null)" is NULL for a string, " 0.5 " is trimmed, and a missing time reads as midnight.
    o.Row({"1234567890", "(null)", " 0.5 ", "", "1900-01-01", "", "False"});
    o.Writer.AfterWork();
    // Rows joins columns with "|" and shows NULL as <null>.
    EXPECT_EQ(o.Rows("SELECT ID, NAME, AMT, BIG, TO_CHAR(D,'YYYY-MM-DD HH24:MI:SS'), "
                     "TO_CHAR(TS,'YYYY-MM-DD HH24:MI:SS.FF2'), OK FROM T ORDER BY ID"),
              (std::vector<std::string>{
                  "1|Grüße|12345678901234.5678|9223372036854775807|2024-02-29 13:14:15|2024-01-02 03:04:05.25|1",
                  "12|NULL|<null>|<null>|1899-12-30 00:00:00|<null>|<null>",
                  "1234567890|<null>|0.5|<null>|1900-01-01 00:00:00|<null>|0"}));
}

// Logical values, as readers write them, into number columns: the first
// makes the column's numbers yes/no words, and every later word, in the
// readers' spelling or another, arrives as its digit.
TEST(OracleWriter, LogicalTextsIntoNumberColumns) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    OracleDest o;
    o.Exec("CREATE TABLE T (ID NUMBER(10), OK NUMBER(1), F NUMBER(5,2))");
    o.Table("T", {{"ID", ftInteger}, {"OK", ftInteger}, {"F", ftFloat}}, "Append");
    o.Writer.BeforeWork();
    const std::vector<std::pair<std::string, std::string>> words = {
        {"False", "0"}, {"True", "1"}, {"False", "0"}, {"yes", "1"}, {"n", "0"}, {" True ", "1"}, {"true", "1"}};
    // Column F alternates False and True, which arrive as 0 and 1.
    for (size_t i = 0; i < words.size(); ++i) o.Row({std::to_string(i + 1), words[i].first, i % 2 ? "True" : "False"});
    o.Writer.AfterWork();
    std::vector<std::string> want;
    for (size_t i = 0; i < words.size(); ++i)
        want.push_back(std::to_string(i + 1) + "|" + words[i].second + "|" + (i % 2 ? "1" : "0"));
    EXPECT_EQ(o.Rows("SELECT ID, OK, F FROM T ORDER BY ID"), want);
}

// Replace empties the table before the first row. A NULL ID breaks NOT NULL (ORA-01400), and the
// error begins with the insert text. The delete is still there after the failure.
TEST(OracleWriter, ReplaceDeletesOnceAndKeepsTheDeleteWhenEveryRowFails) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    OracleDest o;
    o.Exec("CREATE TABLE T (ID NUMBER(10) NOT NULL, NAME VARCHAR2(5))");
    o.Exec("INSERT INTO T VALUES (1, 'old')");
    o.Table("T", {{"ID", ftInteger}, {"NAME", ftString}}, "Replace");
    o.Writer.BeforeWork();
    const std::string e = ErrorOf([&] { o.Row({"", "x"}); });
    EXPECT_EQ(e.rfind("insert into \"T\" (\"ID\",\"NAME\") \r\n  values (:p_ID_0,:p_NAME_0) \r\n\r\n", 0), 0u) << e;
    EXPECT_NE(e.find("ORA-01400"), std::string::npos) << e;
    o.Writer.ReleaseStatement();  // the conversion ends by the error
    EXPECT_TRUE(o.Rows("SELECT * FROM T").empty());
}

// The failing row counts in RowCount (3) but only rows 1 and 3 are stored.
TEST(OracleWriter, ABadRowIsReportedAndTheOthersKept) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    OracleDest o;
    o.Exec("CREATE TABLE T (ID NUMBER(10), NAME VARCHAR2(5))");
    o.Table("T", {{"ID", ftInteger}, {"NAME", ftString}}, "Append");
    o.Writer.BeforeWork();
    o.Row({"1", "a"});
    EXPECT_NE(ErrorOf([&] { o.Row({"2", "too long"}); }).find("ORA-12899"), std::string::npos);
    o.Row({"3", "c"});
    o.Writer.AfterWork();
    EXPECT_EQ(o.Writer.RowCount, 3);
    EXPECT_EQ(o.Rows("SELECT ID, NAME FROM T ORDER BY ID"), (std::vector<std::string>{"1|a", "3|c"}));
}

// Before AfterWork the other connection sees i/1000*1000 rows: 0 at 999, 1000 at 1000 and 1999,
// 2000 at 2000 and 2500. AfterWork commits the rest: 2500 rows with sum 2500*2501/2 = 3126250.
TEST(OracleWriter, CommitsEveryThousandRowsAndAtTheEnd) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    OracleDest o;
    o.Exec("CREATE TABLE T (ID NUMBER(10))");
    TUniConnection other;
    o.Open(other);
    o.Table("T", {{"ID", ftInteger}}, "Append");
    o.Writer.BeforeWork();
    for (int i = 1; i <= 2500; ++i) {
        o.Row({std::to_string(i)});
        if (i == 999 || i == 1000 || i == 1999 || i == 2000 || i == 2500) {
            EXPECT_EQ(o.Rows(other, "SELECT COUNT(*) FROM T").at(0), std::to_string(i / 1000 * 1000)) << i;
        }
    }
    o.Writer.AfterWork();
    EXPECT_EQ(o.Rows(other, "SELECT COUNT(*), SUM(ID) FROM T").at(0), "2500|3126250");
}

// The key "id" matches column ID in any case. Update leaves unmatched keys alone, while Upsert on
// the same writer updates 1 and inserts 3.
TEST(OracleWriter, UpdateAndMergeByKey) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    OracleDest o;
    o.Exec("CREATE TABLE T (ID NUMBER(10), NAME VARCHAR2(10))");
    o.Exec("INSERT INTO T VALUES (1, 'one')");
    o.Exec("INSERT INTO T VALUES (2, 'two')");
    o.Table("T", {{"ID", ftInteger}, {"NAME", ftString}}, "Update", "id");
    o.Writer.BeforeWork();
    o.Row({"2", "TWO"});
    o.Row({"3", "three"});  // no such row: nothing changes
    o.Writer.AfterWork();
    EXPECT_EQ(o.Rows("SELECT ID, NAME FROM T ORDER BY ID"), (std::vector<std::string>{"1|one", "2|TWO"}));
    o.Table("T", {{"ID", ftInteger}, {"NAME", ftString}}, "Upsert", "ID");
    o.Writer.BeforeWork();
    o.Row({"1", "ONE"});
    o.Row({"3", "three"});
    o.Writer.AfterWork();
    EXPECT_EQ(o.Rows("SELECT ID, NAME FROM T ORDER BY ID"), (std::vector<std::string>{"1|ONE", "2|TWO", "3|three"}));
}

TEST(OracleWriter, LongTextsReachClobColumnsWhole) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    OracleDest o;
    o.Exec("CREATE TABLE T (ID NUMBER(10), NOTES CLOB)");
    std::string big;
    for (int i = 0; big.size() < 100000; ++i) big += "line " + std::to_string(i) + "; ";
    big.resize(100000);
    o.Table("T", {{"ID", ftInteger}, {"NOTES", ftOraClob}}, "Append");
    o.Writer.BeforeWork();
    // A CLOB column means the statement is not prepared.
    EXPECT_FALSE(o.Writer.CanPrepare());
    // Over a megabyte, with characters of two and three bytes.
    std::string huge;
    for (int i = 0; huge.size() < 1200000; ++i) huge += "Zeile " + std::to_string(i) + " – ü ж; ";
    o.Row({"1", big});
    // Both the empty text and "null" arrive as NULL.
    o.Row({"2", ""});
    o.Row({"3", "null"});
    o.Row({"4", huge});
    o.Writer.AfterWork();
    const auto rows = o.Rows("SELECT ID, NOTES FROM T ORDER BY ID");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "1|" + big);
    EXPECT_EQ(rows[1], "2|<null>");
    EXPECT_EQ(rows[2], "3|<null>");
    // Compared with == so a failure prints sizes instead of megabytes of text; the 2 is "4|".
    EXPECT_TRUE(rows[3] == "4|" + huge) << rows[3].size() << " bytes back of " << huge.size() + 2;
}

// An empty field list is refused, and so is a BFILE column named through FieldDBTypes, which also
// sets Disabled.
TEST(OracleWriter, RefusesBFileAndEmptyStructures) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    OracleDest o;
    o.Table("T", {}, "Append");
    EXPECT_EQ(ErrorOf([&] { o.Writer.BeforeWork(); }), "FieldNames is not init.");
    o.Table("T", {{"ID", ftInteger}, {"F", ftUnknown}}, "Append");
    o.Struct.FieldDBTypes.Add("F", "BFILE");
    EXPECT_EQ(ErrorOf([&] { o.Writer.BeforeWork(); }), "BFILE is not supported now.");
    EXPECT_TRUE(o.Writer.Disabled);
}

// ID is NUMBER(1), so 10 and 11 fail while the 19 rows between them succeed. The first failing row
// logs its dates, the one after row twenty does not, so exactly one dump line appears.
TEST(OracleWriter, DateValuesOfAFailingRowAreLoggedOnlyAmongTheFirstTwenty) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    OracleDest o;
    o.Exec("CREATE TABLE T (ID NUMBER(1), D DATE)");
    o.Table("T", {{"ID", ftInteger}, {"D", ftDateTime}}, "Append");
    TMemoryLogAppender log(0, llError);
    TLog::Global().AddAppender(&log);
    o.Writer.BeforeWork();
    EXPECT_NE(ErrorOf([&] { o.Row({"10", "2024-01-02"}); }), "<no error>");
    for (int i = 2; i <= 20; ++i) o.Row({"1", "2024-01-02"});
    EXPECT_NE(ErrorOf([&] { o.Row({"11", "2024-01-03"}); }), "<no error>");
    o.Writer.AfterWork();
    TLog::Global().RemoveAppender(&log);
    int logged = 0;
    for (const std::string& line : log.Lines)
        if (line.find("In TUniDBWriter.Write, All Date: ") != std::string::npos) {
            ++logged;
            EXPECT_NE(line.find("D=>\"2024-01-02\"    "), std::string::npos) << line;
        }
    EXPECT_EQ(logged, 1);
    EXPECT_EQ(o.Rows("SELECT COUNT(*) FROM T").at(0), "19");
}

TEST(OracleWriter, DateColumnsWithAFormatConvertOnTheServer) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    OracleDest o;
    o.Exec("CREATE TABLE T (ID NUMBER(10), D DATE, DT DATE)");
    o.Table("T", {{"ID", ftInteger}, {"D", ftDateTime}, {"DT", ftDateTime}}, "Append");
    o.Struct.DateFormats.Add("D", "dd.mm.yyyy");
    o.Struct.DateFormats.Add("DT", "auto detect");
    // The SQL can be built before BeforeWork; "dd.mm.yyyy" becomes to_date with an upper-case
    // format, and "auto detect" gets a plain placeholder.
    EXPECT_EQ(o.Writer.SqlCreator->BuildWriteSQL(),
              "insert into \"T\" (\"ID\",\"D\",\"DT\") \r\n  values (:p_ID_0,to_date(:p_D_0,'DD.MM.YYYY'),:p_DT_0) ");
    o.Writer.BeforeWork();
    o.Row({"1", "31.12.1999", "2024-02-29 13:14:15"});
    o.Row({"2", "30.12.1899", "1899-12-30 00:00:00"});
    o.Row({"3", "", ""});
    o.Writer.AfterWork();
    EXPECT_EQ(
        o.Rows("SELECT ID, TO_CHAR(D,'YYYY-MM-DD HH24:MI:SS'), TO_CHAR(DT,'YYYY-MM-DD HH24:MI:SS') FROM T ORDER BY ID"),
        (std::vector<std::string>{"1|1999-12-31 00:00:00|2024-02-29 13:14:15",
                                  "2|1899-12-30 00:00:00|1899-12-30 00:00:00", "3|<null>|<null>"}));
}

// Each date column's values are prepared under its own format, also when
// the formats of a row's columns differ in how their texts are prepared.
TEST(OracleWriter, DateColumnsOfOneRowEachUseTheirOwnFormat) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    OracleDest o;
    o.Exec("CREATE TABLE T (ID NUMBER(10), A DATE, B DATE, C DATE)");
    o.Table("T", {{"ID", ftInteger}, {"A", ftDateTime}, {"B", ftDateTime}, {"C", ftDateTime}}, "Append");
    o.Struct.DateFormats.Add("A", "dd.mm.yyyy");
    o.Struct.DateFormats.Add("B", "Excel DateTime");
    o.Struct.DateFormats.Add("C", "mm/dd/yyyy");
    o.Writer.BeforeWork();
    o.Row({"1", "31.12.1999", "43830.75", "02/29/2024"});
    o.Row({"2", "01.02.2003", "43830", "12/30/1899"});
    o.Writer.AfterWork();
    EXPECT_EQ(o.Rows("SELECT ID, TO_CHAR(A,'YYYY-MM-DD HH24:MI:SS'), TO_CHAR(B,'YYYY-MM-DD HH24:MI:SS'), "
                     "TO_CHAR(C,'YYYY-MM-DD') FROM T ORDER BY ID"),
              (std::vector<std::string>{"1|1999-12-31 00:00:00|2019-12-31 18:00:00|2024-02-29",
                                        "2|2003-02-01 00:00:00|2019-12-31 00:00:00|1899-12-30"}));
}

// RAW takes hex text, a BLOB takes the bytes as they are, NUL included; the empty RAW and the
// "null" BLOB arrive as NULL.
TEST(OracleWriter, BytesTravelAsHexTextAndBlobsAsTheirBytes) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    OracleDest o;
    o.Exec("CREATE TABLE T (ID NUMBER(10), R RAW(4), B BLOB)");
    o.Table("T", {{"ID", ftInteger}, {"R", ftVarBytes}, {"B", ftOraBlob}}, "Append");
    o.Writer.BeforeWork();
    std::string blob(1500000, '\0');
    // The pattern starts with a zero byte, so a value stopped at the first NUL would fail the
    // comparison.
    for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    o.Row({"1", "0AFF", std::string("\x00\x01\xfe", 3)});
    o.Row({"2", "", "null"});
    o.Row({"3", "", blob});
    o.Writer.AfterWork();
    EXPECT_EQ(o.Rows("SELECT ID, RAWTOHEX(R), RAWTOHEX(B) FROM T WHERE ID < 3 ORDER BY ID"),
              (std::vector<std::string>{"1|0AFF|0001FE", "2|<null>|<null>"}));
    // Over a megabyte of bytes, compared whole.
    TUniQuery q(&o.Conn);
    q.SetSQL("SELECT B FROM T WHERE ID = 3");
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_TRUE(q.Field(0).AsString() == blob) << q.Field(0).AsString().size();
}

TEST(OracleWriter, ColumnsWhoseParameterNamesClashAndNullMarkers) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    OracleDest o;
    o.Exec("CREATE TABLE T (\"Unit Price\" NUMBER(10,2), \"Unit-Price\" NUMBER(10,2), NOTE VARCHAR2(10))");
    o.Table("T", {{"Unit Price", ftFloat}, {"Unit-Price", ftFloat}, {"NOTE", ftString}}, "Append");
    o.Struct.NullValues.Add("NOTE", "n.a.");
    o.Writer.BeforeWork();
    // Both names reduce to p_Unit_Price_0, so the second gets the suffix _1.
    EXPECT_EQ(o.Writer.SqlCreator->ParamName(0), "p_Unit_Price_0");
    EXPECT_EQ(o.Writer.SqlCreator->ParamName(1), "p_Unit_Price_0_1");
    // "N.A." matches the null marker "n.a." regardless of case and arrives as NULL; "n.a.x" does
    // not match and stays text.
    o.Row({"1.25", "2.50", "N.A."});
    o.Row({"(3)", "-", "n.a.x"});
    o.Writer.AfterWork();
    EXPECT_EQ(o.Rows("SELECT \"Unit Price\", \"Unit-Price\", NOTE FROM T ORDER BY 1"),
              (std::vector<std::string>{"1.25|2.5|<null>", "3|<null>|n.a.x"}));
}
