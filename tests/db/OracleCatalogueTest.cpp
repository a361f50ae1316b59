// The Oracle catalogue end to end: the dictionary's own statements sent by
// our Oracle client to the Oracle test server, over tables created there with
// Oracle DDL, and the facts read back.
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "db/UOracleDBDictionary.h"
#include "db/UTableInfo.h"
#include "oracle/UOraProvider.h"
#include "support/OracleTestServer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Runs the Oracle dictionary against a live test server. OracleSide starts the server with users
// scott and hr, registers the Oracle provider, opens a direct connection as scott and binds the
// dictionary to it. Exec runs DDL through TUniQuery. The test creates tables as scott, then checks
// the schemas, table lists, column types, nullability, defaults, indexes and keys that the
// dictionary reports.
struct OracleSide {
    bmtest::OracleTestServer Server{[] {
        bmtest::OracleTestServer::Options o;
        o.users = {"scott/tiger", "hr/hr"};
        return o;
    }()};
    TUniConnection Conn;
    TOracleDBDictionary Dict;
    OracleSide() {
        RegisterOracleProvider();
        Conn.ProviderName = "Oracle";
        Conn.Server = Server.connectString();
        Conn.Username = "scott";
        Conn.Password = "tiger";
        Conn.SetSpecificOption("Direct=True");
        Conn.Open();
        Dict.BindConnection(&Conn);
    }
    void Exec(const std::string& sql) {
        TUniQuery q(&Conn);
        q.SetSQL(sql);
        q.Execute();
    }
};

bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

TEST(OracleCatalogue, TablesColumnsIndexesAndKeysReadBack) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    OracleSide o;
    o.Exec("CREATE TABLE EMP (EMPNO NUMBER(10) NOT NULL, ENAME VARCHAR2(40 CHAR), AMOUNT NUMBER(12,2), "
           "NOTES CLOB, CODE CHAR(3) DEFAULT 'AB', HIRED DATE, CONSTRAINT EMP_PK PRIMARY KEY (EMPNO))");
    o.Exec("CREATE UNIQUE INDEX EMP_NAME ON EMP (ENAME)");
    // A quoted mixed-case name with a space covers names that need quoting.
    o.Exec("CREATE TABLE \"Mixed Case\" (\"x y\" NUMBER)");

    EXPECT_EQ(o.Dict.GetCurrentSchema(), "SCOTT");
    const auto schemas = o.Dict.GetSchemas();
    EXPECT_TRUE(Has(schemas, "SCOTT") && Has(schemas, "HR")) << schemas.size();
    const auto tables = o.Dict.GetTables("SCOTT");
    EXPECT_TRUE(Has(tables, "EMP"));
    EXPECT_TRUE(Has(tables, "Mixed Case"));
    // HR is listed as a schema but owns no tables.
    EXPECT_TRUE(o.Dict.GetTables("HR").empty());

    auto info = o.Dict.GetTableInfo("SCOTT", "EMP");
    EXPECT_EQ(info->FieldNames, (std::vector<std::string>{"EMPNO", "ENAME", "AMOUNT", "NOTES", "CODE", "HIRED"}));
    // Types come back in lower case in full form: NUMBER(10) gains its scale as number(10,0), and
    // the CHAR length qualifier is dropped from varchar2(40).
    const std::pair<const char*, const char*> types[] = {{"EMPNO", "number(10,0)"},  {"ENAME", "varchar2(40)"},
                                                         {"AMOUNT", "number(12,2)"}, {"NOTES", "clob"},
                                                         {"CODE", "char(3)"},        {"HIRED", "date"}};
    for (const auto& [name, type] : types) EXPECT_EQ(info->FieldTypes.Value(name), type) << name;
    EXPECT_TRUE(TextToBool(info->NotNulls.Value("EMPNO")));
    EXPECT_FALSE(TextToBool(info->NotNulls.Value("ENAME")));
    // The default keeps its SQL quotes.
    EXPECT_EQ(info->DefaultValues.Value("CODE"), "'AB'");
    EXPECT_EQ(info->IndexColumns.Value("EMP_NAME"), "ENAME");
    EXPECT_EQ(info->IndexTypes.Value("EMP_NAME"), "UNIQUE");
    EXPECT_TRUE(TextToBool(info->PrimaryKeys.Value("EMPNO")));
    // EMP has a primary key on EMPNO and a unique index on ENAME, giving two entries.
    EXPECT_EQ(o.Dict.GetUniqueKeyColumns("SCOTT", "EMP").size(), 2u);

    // The quoted form of the name finds the table, whose stored name has no quotes.
    auto quoted = o.Dict.GetTableInfo("SCOTT", "\"Mixed Case\"");
    EXPECT_EQ(quoted->FieldNames, std::vector<std::string>{"x y"});
    // A name holding quotes only finds nothing.
    EXPECT_TRUE(o.Dict.GetTableInfo("SCOTT", "EMP' or '1'='1")->FieldNames.empty());
}
