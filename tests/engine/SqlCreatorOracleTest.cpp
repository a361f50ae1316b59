// Statements of the statement builder run on the Oracle test server through
// our own Oracle client: insert, update, MERGE and delete with bound
// parameters, and the literal form of SQL files, over columns with hostile
// names and rows with hostile values; what the server stored is read back.
#include "core/UClassRegistry.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "db/UOracleDateFormatParser.h"
#include "engine/UOracleDBHelper.h"
#include "db/USqlCreator.h"
#include "db/USqlWriter.h"
#include "oracle/UOraProvider.h"
#include "support/OracleTestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Oracle quoted names may hold anything but a double quote.
const std::vector<std::string> Names = {"ID", "Unit Price", "semi;colon", "it's", ":p_ID_0", "a]b,[c]", "-- x", "D"};

// Opens the Oracle test server as scott on construction.
struct OracleSide {
    bmtest::OracleTestServer Server;
    TUniConnection Conn;
    OracleSide() {
        RegisterOracleProvider();
        Conn.ProviderName = "Oracle";
        Conn.Server = Server.connectString();
        Conn.Username = "scott";
        Conn.Password = "tiger";
        Conn.Open();
    }
    // Binds each named parameter as a string, matched to values by position; an empty value is
    // bound as SQL NULL, so values must be at least as long as params.
    void Exec(const std::string& sql, const std::vector<std::string>& params = {},
              const std::vector<std::string>& values = {}) {
        TUniQuery q(&Conn);
        q.SetSQL(sql);
        for (size_t i = 0; i < params.size(); ++i) {
            TDAParam& p = q.ParamByName(params[i]);
            p.DataType = TFieldType::ftString;
            p.Value = values[i].empty() ? TDAValue::Null() : TDAValue::Of(values[i]);
        }
        q.Execute();
    }
    // Fields are joined by "|" using AsString, with no marker for NULL.
    std::vector<std::string> Rows(const std::string& sql) {
        TUniQuery q(&Conn);
        q.SetSQL(sql);
        q.Open();
        std::vector<std::string> out;
        for (; !q.Eof(); q.Next()) {
            std::string row;
            for (size_t i = 0; i < q.FieldCount(); ++i) row += (i ? "|" : "") + q.Field(i).AsString();
            out.push_back(row);
        }
        return out;
    }
};

}  // namespace

TEST(SqlCreatorOracle, HostileNamesAndValuesOnTheServer) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    RegisterClassType<TOracleDBHelper>("UOracleDBHelper");
    RegisterClassType<TOracleDateFormatParser>("UOracleDateFormatParser");
    OracleSide o;
    o.Exec(
        "CREATE TABLE \"Sales; x\" (\"ID\" NUMBER(10), \"Unit Price\" VARCHAR2(60), \"semi;colon\" VARCHAR2(60), "
        "\"it's\" VARCHAR2(60), \":p_ID_0\" VARCHAR2(60), \"a]b,[c]\" VARCHAR2(60), \"-- x\" VARCHAR2(60), \"D\" DATE)");
    // GUARD holds one row; if its count stays 1, no hostile value was run as a statement.
    o.Exec("CREATE TABLE GUARD (X NUMBER)");
    o.Exec("INSERT INTO GUARD VALUES (1)");

    TDBTableStruct s;
    s.SetDBType("Oracle");
    s.SchemaName = "SCOTT";
    s.TableName = "Sales; x";
    for (const auto& n : Names) {
        s.FieldNames.push_back(n);
        // ID is an integer and D a date; every other column is a string.
        s.FieldTypes[n] = n == "ID" ? TFieldType::ftInteger : n == "D" ? TFieldType::ftDateTime : TFieldType::ftString;
    }
    // With this format, "04.03.2020" is stored as 2020-03-04.
    s.DateFormats.Add("D", "dd.mm.yyyy");
    s.LoadType = "Append";
    TSqlCreator c;
    c.SetTableStruct(&s);
    const std::string insert = c.BuildWriteSQL();
    SCOPED_TRACE(insert);

    const std::vector<std::string> hostile = {"O'Brien", "'); delete from GUARD; --", ":p_ID_0", "a'||'b", "\"]"};
    // Id first, then the value followed by its column index for the six middle columns, then the
    // date; for example id 1 with "O'Brien" gives "O'Brien1" to "O'Brien6".
    auto rowValues = [&](int id, const std::string& v, const std::string& date) {
        std::vector<std::string> values = {std::to_string(id)};
        for (size_t i = 1; i + 1 < Names.size(); ++i) values.push_back(v + std::to_string(i));
        values.push_back(date);
        return values;
    };
    int id = 1;
    // Ids 1 to 5 are written through bound parameters.
    for (const auto& v : hostile) o.Exec(insert, c.ParamNames, rowValues(id++, v, "04.03.2020"));
    // The SQL-file form of the same rows.
    for (const auto& v : hostile) {
        const auto values = rowValues(id++, v, "05.03.2020");
        std::string sql = insert;
        // Each parameter is replaced by its literal in turn, giving the SQL-file form for ids 6 to
        // 10.
        for (size_t i = 0; i < values.size(); ++i) sql = c.BindLiteral(sql, static_cast<int>(i), values[i]);
        o.Exec(sql);
    }
    const std::string table = c.QualifiedTableName();
    auto all = o.Rows("SELECT \"ID\",\"Unit Price\",\"semi;colon\",\"it's\",\":p_ID_0\",\"a]b,[c]\",\"-- x\","
                      "TO_CHAR(\"D\",'YYYY-MM-DD') FROM " +
                      table + " ORDER BY \"ID\"");
    ASSERT_EQ(all.size(), 2 * hostile.size());
    // Row r has id r + 1 and the value hostile[r % 5]; the first five carry the bound date, the
    // rest the literal date.
    for (size_t r = 0; r < all.size(); ++r) {
        const std::string& v = hostile[r % hostile.size()];
        std::string expected = std::to_string(r + 1);
        for (size_t i = 1; i + 1 < Names.size(); ++i) expected += "|" + v + std::to_string(i);
        expected += r < hostile.size() ? "|2020-03-04" : "|2020-03-05";
        EXPECT_EQ(all[r], expected);
    }

    // Update by key, then MERGE one existing and one new row.
    s.LoadType = "Update";
    // The key is given in lower case, yet it must still match the column ID, since row 1 is
    // expected to be updated.
    s.UpdateKey = "id";
    const std::string update = c.BuildWriteSQL();
    o.Exec(update, c.ParamNames, rowValues(1, "upd'", "01.01.2021"));
    s.LoadType = "Upsert";
    s.UpdateKey = "ID";
    const std::string merge = c.BuildWriteSQL();
    o.Exec(merge, c.ParamNames, rowValues(2, "mrg", "02.01.2021"));
    // The merge updates id 2 and inserts id 99, bringing the count to 11; "it's" is column 3,
    // hence "upd'3".
    o.Exec(merge, c.ParamNames, rowValues(99, "new", "03.01.2021"));
    EXPECT_EQ(o.Rows("SELECT \"ID\",\"it's\",TO_CHAR(\"D\",'YYYY-MM-DD') FROM " + table +
                     " WHERE \"ID\" IN (1,2,99) ORDER BY \"ID\""),
              (std::vector<std::string>{"1|upd'3|2021-01-01", "2|mrg3|2021-01-02", "99|new3|2021-01-03"}));
    EXPECT_EQ(o.Rows("SELECT COUNT(*) FROM " + table),
              std::vector<std::string>{std::to_string(2 * hostile.size() + 1)});

    // The delete has no condition and empties the table, while GUARD keeps its row.
    o.Exec(c.BuildDeleteSQL());
    EXPECT_EQ(o.Rows("SELECT COUNT(*) FROM " + table), std::vector<std::string>{"0"});
    EXPECT_EQ(o.Rows("SELECT COUNT(*) FROM GUARD"), std::vector<std::string>{"1"});

    // A SQL file of load type "Replace", run statement by statement (values
    // carry no line breaks into a file, so ";" CR LF ends each statement).
    s.LoadType = "Replace";
    // Row 500 exists before the file is run, and it is gone afterwards, so the file's extra
    // statement clears the table first.
    o.Exec(insert, c.ParamNames, rowValues(500, "old", "01.01.2000"));
    bmtest::TempDir dir;
    TSqlWriter w;
    w.SetEncoding("UTF-8");
    w.SetFileName(dir.file("out.sql"));
    w.SetTableStruct(&s);
    w.BeforeWork();
    int fileId = 600;
    for (const auto& v : hostile) {
        w.StartRecord();
        // Each value ends in CR LF, and the rows read back are expected to keep it, for example
        // "O'Brien\r\n3".
        const auto values = rowValues(fileId++, v + "\r\n", "06.03.2020");
        for (size_t i = 0; i < values.size(); ++i) w.SetValue(static_cast<int>(i), values[i]);
        w.Write();
    }
    w.AfterWork();
    const std::string text = bmtest::ReadFile(dir.file("out.sql"));
    size_t start = 0, statements = 0;
    // Each piece before ";" CR LF is run without its terminator, and the pieces are counted as
    // statements.
    for (size_t end; (end = text.find(";\r\n", start)) != std::string::npos; start = end + 3, ++statements)
        o.Exec(text.substr(start, end - start));
    // One statement per row plus the one that clears the table.
    EXPECT_EQ(statements, hostile.size() + 1);
    auto fileRows = o.Rows("SELECT \"ID\",\"it's\",TO_CHAR(\"D\",'YYYY-MM-DD') FROM " + table + " ORDER BY \"ID\"");
    ASSERT_EQ(fileRows.size(), hostile.size());
    for (size_t r = 0; r < hostile.size(); ++r)
        EXPECT_EQ(fileRows[r], std::to_string(600 + r) + "|" + hostile[r] + "\r\n3|2020-03-06");
    EXPECT_EQ(o.Rows("SELECT COUNT(*) FROM GUARD"), std::vector<std::string>{"1"});
}
