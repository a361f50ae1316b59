/*
 * Exercises TUniConnection, TUniQuery, TUniScript and TUniMetaData against the SQLite test
 * provider. It covers provider lookup, failed opens, named parameters, fetching, row counts,
 * rollback, scripts that stop or go on after an error, and metadata requests. The fixture
 * registers the provider and opens a new in-memory database for each test, so tables never carry
 * over.
 */
#include "SqliteTestProvider.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "dal/UUniScript.h"

#include <gtest/gtest.h>

class UniQuery : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSqliteTestProvider();
        conn.ProviderName = "sqlitetest";  // provider names compare case-insensitively
        conn.Open();
    }
    TUniConnection conn;
};

TEST(UniConnection, UnknownProviderAndFailedOpenLeaveItClosed) {
    RegisterSqliteTestProvider();
    TUniConnection c;
    c.ProviderName = "Nope";
    try {
        c.Open();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Provider \"Nope\" is not registered");
    }
    c.ProviderName = "SqliteTest";
    // The option is set as "failopen" and read as "FailOpen", so option names match without regard
    // to case.
    c.SetSpecificOption("failopen=1");
    EXPECT_EQ(c.SpecificOption("FailOpen"), "1");
    EXPECT_THROW(c.Open(), std::runtime_error);
    EXPECT_FALSE(c.Connected());
    EXPECT_THROW(c.StartTransaction(), std::runtime_error);
}

TEST_F(UniQuery, NamedParametersRowsAndFetch) {
    TUniQuery q(&conn);
    q.SetSQL("create table t (id integer, name text)");
    q.Execute();
    q.SetSQL("insert into t values (:id, :name)");
    // SetSQL parses the parameter list from the text.
    ASSERT_EQ(q.Params.size(), 2u);
    for (int i = 1; i <= 120; ++i) {
        // Parameter lookup ignores case, so "ID" finds ":id". Values go in as text, and every
        // tenth name is null.
        q.ParamByName("ID").Value = TDAValue::Of(std::to_string(i));
        q.ParamByName("name").Value = i % 10 ? TDAValue::Of("n" + std::to_string(i)) : TDAValue::Null();
        q.Execute();
        EXPECT_EQ(q.RowsAffected(), 1);
    }
    // Ids 101 to 120 pass the filter, giving 20 rows with null names at 110 and 120.
    q.SetSQL("select id, name from t where id > :lo order by id");
    q.ParamByName("lo").Value = TDAValue::Of("100");
    q.Open();
    ASSERT_EQ(q.FieldCount(), 2u);
    EXPECT_EQ(q.Field(0).Name(), "id");
    int n = 0;
    for (; !q.Eof(); q.Next()) {
        ++n;
        EXPECT_EQ(q.FieldByName("ID").Value.AsInteger(), 100 + n);
        EXPECT_EQ(q.FieldByName("name").IsNull(), (100 + n) % 10 == 0);
    }
    EXPECT_EQ(n, 20);
    // RecordCount is checked after the loop has fetched every row.
    EXPECT_EQ(q.RecordCount(), 20);
    EXPECT_THROW(q.ParamByName("missing"), std::runtime_error);
    EXPECT_THROW(q.FieldByName("missing"), std::runtime_error);
    q.SetSQL("update t set name = 'x' where id <= 5");
    q.Execute();
    // Matches ids 1 to 5.
    EXPECT_EQ(q.RowsAffected(), 5);
    q.SetSQL("delete from t");
    EXPECT_THROW(q.Open(), std::runtime_error);  // no rows to return
}

TEST_F(UniQuery, TransactionsRollBack) {
    TUniQuery q(&conn);
    q.SetSQL("create table t (id integer)");
    q.Execute();
    conn.StartTransaction();
    EXPECT_TRUE(conn.InTransaction());
    q.SetSQL("insert into t values (1)");
    q.Execute();
    conn.Rollback();
    EXPECT_FALSE(conn.InTransaction());
    q.SetSQL("select count(*) from t");
    q.Open();
    EXPECT_EQ(q.Field(0).AsString(), "0");
}

TEST_F(UniQuery, ScriptRunsInOrderAndReportsErrors) {
    TUniScript s(&conn);
    s.SQL =
        "create table t (id integer);\ninsert into t values (1);\ninsert into nowhere values (2);\ninsert into t values (3);";
    // Without OnError, the third statement's failure throws. The create and the first insert have
    // already run, which leaves one row in t.
    EXPECT_THROW(s.Execute(), std::runtime_error);
    std::vector<std::string> failed;
    s.SQL = "insert into nowhere values (2);\ninsert into t values (3);\nselect count(*) from t";
    s.OnError = [&](const std::string& msg, const TScriptStatement& st) {
        failed.push_back(st.Text);
        EXPECT_NE(msg.find("no such table"), std::string::npos);
        return TErrorAction::eaContinue;
    };
    TUniQuery last(&conn);
    s.DataSet = &last;
    s.Execute();
    EXPECT_EQ(failed, std::vector<std::string>{"insert into nowhere values (2)"});
    ASSERT_TRUE(last.Active());
    EXPECT_EQ(last.Field(0).AsString(), "2");  // the first script stopped after its failing statement
}

TEST_F(UniQuery, MetaDataGoesToTheProvider) {
    TUniMetaData md(&conn);
    md.MetaDataKind = "Tables";
    md.Open();
    // Open hands the kind to the provider's GetMetaData, whose single row echoes it.
    EXPECT_EQ(md.FieldByName("KIND").AsString(), "Tables");
}
