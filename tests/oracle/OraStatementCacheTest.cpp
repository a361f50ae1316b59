// The session's statement cache: a statement made again with a text that
// ran before reuses the server's cursor (no SQL text, no parse); what does
// not fit is closed; failed statements and broken sessions keep nothing.
#include "OraTestServer.h"

#include "oracle/UOraConnection.h"
#include "oracle/UOraEncoding.h"

#include <gtest/gtest.h>

using namespace ora;

namespace {

class OraStatementCache : public ::testing::Test {
protected:
    void SetUp() override {
        ORA_START_SERVER(FServer);
        FConn.SetTrace([this](bool outgoing, const TPacket& p) {
            if (!outgoing) {
                FInRequest = false;
                return;
            }
            if (p.Type != ptData || p.Body.size() < 2) return;
            if (!FInRequest) FRequests.emplace_back();
            FInRequest = true;
            FRequests.back() += p.Body.substr(2);
        });
        TConnectOptions o;
        o.ConnectString = FServer.HostPort() + "/ORCLPDB1";
        o.User = "scott";
        o.Password = "tiger";
        FConn.Connect(o);
    }
    std::vector<std::string> Rows(const std::string& sql) {
        TOraStatement st(FConn, sql);
        st.Execute({}, 10, false);
        std::vector<std::string> out;
        std::vector<TDAValue> row;
        while (st.Fetch(row)) out.push_back(row[0].Data);
        return out;
    }
    // Requests sent since the mark that carry the text.
    size_t RequestsWith(size_t mark, const std::string& text) const {
        size_t n = 0;
        for (size_t i = mark; i < FRequests.size(); ++i)
            if (FRequests[i].find(text) != std::string::npos) ++n;
        return n;
    }
    oratest::TTestServer FServer;
    std::vector<std::string> FRequests;
    bool FInRequest = false;
    TOraConnection FConn;  // after what its trace writes into
};

}  // namespace

TEST_F(OraStatementCache, SameTextReusesTheCursor) {
    {
        TOraStatement st(FConn, "create table t (n number)");
        st.Execute({}, 1, false);
    }
    const std::string insert = "insert into t values (:1)";
    for (int i = 1; i <= 3; ++i) {
        TBindColumn n;
        n.OraType = otNumber;
        n.CsForm = 0;
        n.BufferSize = 22;
        n.Values.push_back(EncodeNumber(std::to_string(i)));
        TOraStatement st(FConn, insert);
        st.Execute({n}, 1, false);
    }
    const std::string query = "select n from t order by n";
    const size_t mark = FRequests.size();
    EXPECT_EQ(Rows(query), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Rows(query), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Rows(query), (std::vector<std::string>{"1", "2", "3"}));
    // Parsed once: the text went to the server with the first execute only.
    EXPECT_EQ(RequestsWith(mark, query), 1u);
    EXPECT_EQ(RequestsWith(0, insert), 1u);
    EXPECT_EQ(FConn.CachedCursors(), 2u);  // the insert and the query; create table is not kept
}

TEST_F(OraStatementCache, WhatDoesNotFitIsClosed) {
    for (size_t i = 0; i < DefaultStatementCacheSize + 5; ++i) Rows("select " + std::to_string(i) + " from dual");
    EXPECT_EQ(FConn.CachedCursors(), DefaultStatementCacheSize);
    // The least recently used texts were closed: they are parsed again.
    const size_t mark = FRequests.size();
    Rows("select 0 from dual");
    EXPECT_EQ(RequestsWith(mark, "select 0 from dual"), 1u);
    Rows("select 24 from dual");
    EXPECT_EQ(RequestsWith(mark, "select 24 from dual"), 0u);
    // The closes travel ahead of a later call.
    bool closed = false;
    for (const std::string& r : FRequests)
        closed = closed || (r.size() > 2 && r[0] == mtPiggyback && static_cast<uint8_t>(r[1]) == fnCloseCursors);
    EXPECT_TRUE(closed);
}

TEST_F(OraStatementCache, FailedStatementsAndBrokenSessionsKeepNothing) {
    const std::string bad = "select * from no_such_table";
    for (int i = 0; i < 2; ++i) EXPECT_THROW(Rows(bad), EOraError);
    EXPECT_EQ(RequestsWith(0, bad), 2u);
    Rows("select 1 from dual");
    EXPECT_EQ(FConn.CachedCursors(), 1u);
    FConn.Close();
    EXPECT_EQ(FConn.CachedCursors(), 0u);
}
