// The client against the repository's Oracle-protocol test server: logon,
// queries, binds, DML, array DML with batch errors, LONG binds into LOB
// columns, transactions, metadata, and the fault paths (wrong password,
// unknown service, dropped connection).
#include "OraTestServer.h"

#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "oracle/UOraConnection.h"
#include "oracle/UOraProvider.h"

#include <gtest/gtest.h>

using namespace ora;

namespace {

TConnectOptions Options(const oratest::TTestServer& s, const std::string& target = "/ORCLPDB1",
                        const std::string& user = "scott", const std::string& password = "tiger") {
    TConnectOptions o;
    o.ConnectString = s.HostPort() + target;
    o.User = user;
    o.Password = password;
    o.ConnectTimeoutMs = 5000;
    o.CallTimeoutMs = 20000;
    return o;
}

std::vector<std::vector<TDAValue>> All(TOraStatement& st) {
    std::vector<std::vector<TDAValue>> rows;
    std::vector<TDAValue> row;
    while (st.Fetch(row)) rows.push_back(row);
    return rows;
}

}  // namespace

TEST(OraServer, ConnectsWithServiceNameAndSid) {
    oratest::TTestServer server;
    ORA_START_SERVER(server);
    for (const std::string target : {"/ORCLPDB1", ":ORCL"}) {
        TOraConnection c;
        c.Connect(Options(server, target));
        EXPECT_TRUE(c.Connected());
        EXPECT_FALSE(c.ServerVersion().empty());
        EXPECT_TRUE(c.Ping());
        c.Close();
        EXPECT_FALSE(c.Connected());
    }
}

TEST(OraServer, SimpleQuery) {
    oratest::TTestServer server;
    ORA_START_SERVER(server);
    TOraConnection c;
    c.Connect(Options(server));
    TOraStatement st(c, "select 1 as a, 'x' as b from dual");
    st.Execute({}, 10, false);
    ASSERT_EQ(st.Columns().size(), 2u);
    auto rows = All(st);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].Data, "1");
    EXPECT_EQ(rows[0][1].Data, "x");
}
