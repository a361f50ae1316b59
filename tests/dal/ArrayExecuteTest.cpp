// The array execution of the data access layer through a provider without
// its own array support: row by row, failed rows listed, the others applied;
// and the liveness probe of a connection.
#include "SqliteTestProvider.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"

#include <gtest/gtest.h>

// Row 1 repeats primary key 1 and row 2 gives a null name, so both fail while rows 0 and 3
// succeed. The walk goes on past each failure: RowCounts gets one entry per row (1, 0, 0, 1),
// failed rows are listed by zero-based index, and RowsAffected is the sum of the counts, 2.
TEST(UniArrayExecute, RowByRowWithFailedRowsReported) {
    RegisterSqliteTestProvider();
    TUniConnection conn;
    conn.ProviderName = "SqliteTest";
    // Ping is false before Open and after Close, and true only while the connection is open.
    EXPECT_FALSE(conn.Ping());
    conn.Open();
    EXPECT_TRUE(conn.Ping());
    TUniQuery q(&conn);
    q.SetSQL("create table t (id integer primary key, name text not null)");
    q.Execute();
    q.SetSQL("insert into t values (:id, :name)");
    std::vector<std::vector<TDAValue>> rows = {
        {TDAValue::Of("1"), TDAValue::Of("a")},
        {TDAValue::Of("1"), TDAValue::Of("dup")},
        {TDAValue::Of("2"), TDAValue::Null()},
        {TDAValue::Of("3"), TDAValue::Of("c")},
    };
    TDAArrayResult res;
    q.ExecuteArray(rows, res);
    EXPECT_EQ(res.RowsAffected, 2);
    EXPECT_EQ(res.RowCounts, (std::vector<int64_t>{1, 0, 0, 1}));
    ASSERT_EQ(res.Errors.size(), 2u);
    EXPECT_EQ(res.Errors[0].Row, 1);
    EXPECT_EQ(res.Errors[1].Row, 2);
    EXPECT_FALSE(res.Errors[0].Message.empty());
    EXPECT_EQ(q.RowsAffected(), 2);
    q.SetSQL("select count(*) from t");
    q.Open();
    // A count of 2 confirms that the failed rows left nothing behind and ids 1 and 3 were stored.
    EXPECT_EQ(q.Field(0).AsString(), "2");
    conn.Close();
    EXPECT_FALSE(conn.Ping());
}

TEST(UniArrayExecute, UntilErrorStopsAtTheFirstFailingRow) {
    RegisterSqliteTestProvider();
    TUniConnection conn;
    conn.ProviderName = "SqliteTest";
    conn.Open();
    TUniQuery q(&conn);
    q.SetSQL("create table t (id integer primary key, name text not null)");
    q.Execute();
    q.SetSQL("insert into t values (:id, :name)");
    std::vector<std::vector<TDAValue>> rows = {
        {TDAValue::Of("1"), TDAValue::Of("a")},
        {TDAValue::Of("2"), TDAValue::Of("b")},
        {TDAValue::Of("1"), TDAValue::Of("dup")},
        {TDAValue::Of("3"), TDAValue::Of("c")},
    };
    TDAArrayResult res;
    // The until-error variant stops at row 2, the duplicate. RowCounts covers only the two rows
    // before it, and row 3 is never tried, so the table still holds 2 rows.
    q.ExecuteArrayUntilError(rows, res);
    EXPECT_EQ(res.RowsAffected, 2);
    EXPECT_EQ(res.RowCounts, (std::vector<int64_t>{1, 1}));
    ASSERT_EQ(res.Errors.size(), 1u);
    EXPECT_EQ(res.Errors[0].Row, 2);
    EXPECT_FALSE(res.Errors[0].Message.empty());
    q.SetSQL("select count(*) from t");
    q.Open();
    EXPECT_EQ(q.Field(0).AsString(), "2");
}
