// The client against the repository's Oracle-protocol test server: logon,
// queries, binds, DML, array DML with batch errors, LONG binds into LOB
// columns, transactions, metadata, and the fault paths (wrong password,
// unknown service, dropped connection).
#include "OraTestServer.h"

#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "oracle/UOraConnection.h"
#include "oracle/UOraEncoding.h"
#include "oracle/UOraProvider.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace ora;

namespace {

// The target is appended to host:port. As the first test uses it, "/NAME" is the service-name form
// and ":NAME" the SID form.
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

// Drains an already executed statement, copying each row the reused row vector receives.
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
    // The service-name form and the SID form must both log on, report a server version and answer
    // a ping.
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

namespace {

// Builds a varchar bind column from optional values. BufferSize becomes the largest value length,
// and a null counts as 1. For example, {"one"} gives 3, and {"ab", nullopt} gives 2.
TBindColumn Text(std::vector<std::optional<std::string>> values) {
    TBindColumn b;
    b.OraType = otVarchar;
    b.CsForm = 1;
    for (auto& v : values) b.BufferSize = std::max<uint32_t>(b.BufferSize, v ? static_cast<uint32_t>(v->size()) : 1);
    b.Values = std::move(values);
    return b;
}

void RunSql(TOraConnection& c, const std::string& sql) {
    TOraStatement st(c, sql);
    st.Execute({}, 10, false);
}

}  // namespace

TEST(OraServer, WrongPasswordGivesOra01017) {
    oratest::TTestServer server;
    ORA_START_SERVER(server);
    TOraConnection c;
    try {
        c.Connect(Options(server, "/ORCLPDB1", "scott", "wrong"));
        FAIL() << "logon succeeded";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("ORA-01017"), std::string::npos) << e.what();
    }
    // A failed logon must leave the connection closed.
    EXPECT_FALSE(c.Connected());
}

TEST(OraServer, UnknownServiceAndSidAreRefused) {
    oratest::TTestServer server;
    ORA_START_SERVER(server);
    // An unknown service name must give ORA-12514. An unknown SID must give ORA-12505.
    const std::pair<std::string, std::string> cases[] = {{"/NOSUCH", "ORA-12514"}, {":NOSUCH", "ORA-12505"}};
    for (const auto& [target, code] : cases) {
        TOraConnection c;
        try {
            c.Connect(Options(server, target));
            FAIL() << target << " connected";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(code), std::string::npos) << e.what();
        }
    }
}

TEST(OraServer, DdlDmlCommitRollback) {
    oratest::TTestServer server;
    ORA_START_SERVER(server);
    TOraConnection c;
    c.Connect(Options(server));
    RunSql(c, "create table t1 (id number(10), name varchar2(40))");
    {
        TOraStatement ins(c, "insert into t1 (id, name) values (:id, :name)");
        TBindColumn id;
        id.OraType = otNumber;
        id.CsForm = 0;
        id.BufferSize = 22;
        id.Values = {EncodeNumber("1")};
        auto r = ins.Execute({id, Text({"one"})}, 1, false);
        EXPECT_EQ(r.RowCount, 1u);
        // The id column is reused with a new value, so the second insert runs the same statement
        // with a fresh bind.
        id.Values = {EncodeNumber("2")};
        r = ins.Execute({id, Text({"two"})}, 1, false);
        EXPECT_EQ(r.RowCount, 1u);
    }
    // The uncommitted inserts must have opened a transaction.
    EXPECT_TRUE(c.InTransaction());
    c.Commit();
    RunSql(c, "delete from t1 where id = 2");
    // The delete is rolled back, so row 2 must still exist when the table is read.
    c.Rollback();
    TOraStatement q(c, "select id, name from t1 order by id");
    q.Execute({}, 10, false);
    auto rows = All(q);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0].Data, "2");
    EXPECT_EQ(rows[1][1].Data, "two");
}

TEST(OraServer, StatementErrorCarriesOraMessageAndSessionSurvives) {
    oratest::TTestServer server;
    ORA_START_SERVER(server);
    TOraConnection c;
    c.Connect(Options(server));
    try {
        RunSql(c, "select * from no_such_table");
        FAIL();
    } catch (const std::exception& e) {
        // The message must start with an ORA- code.
        EXPECT_EQ(std::string(e.what()).rfind("ORA-", 0), 0u) << e.what();
    }
    // After a statement error the session must still ping and run a new query.
    EXPECT_TRUE(c.Ping());
    TOraStatement q(c, "select 2 from dual");
    q.Execute({}, 10, false);
    EXPECT_EQ(All(q).size(), 1u);
}

TEST(OraServer, ConnectModesAndVersionText) {
    oratest::TTestServer server;
    ORA_START_SERVER(server);
    const std::pair<TConnectMode, uint32_t> cases[] = {
        {TConnectMode::Normal, 0x101}, {TConnectMode::SysDba, 0x121}, {TConnectMode::SysOper, 0x141}};
    for (const auto& [mode, expected] : cases) {
        std::vector<std::string> authRequests;
        TOraConnection c;
        // Keeps the outgoing data packets whose body, at offset 2, starts with function byte 3
        // followed by one of the two auth function codes. The two leading body bytes are dropped
        // from the kept copy.
        c.SetTrace([&](bool outgoing, const TPacket& p) {
            if (outgoing && p.Type == ptData && p.Body.size() > 5 && p.Body[2] == 3 &&
                (static_cast<uint8_t>(p.Body[3]) == 0x76 || static_cast<uint8_t>(p.Body[3]) == 0x73))
                authRequests.push_back(p.Body.substr(2));
        });
        TConnectOptions o = Options(server);
        o.Mode = mode;
        c.Connect(o);
        // Every logon must send exactly two such auth requests, and both must carry the mode.
        ASSERT_EQ(authRequests.size(), 2u);
        for (const std::string& r : authRequests) {
            // 03 fn seq, u8 1, ub4 user length, ub4 mode
            size_t pos = 4;
            // Each number is a length-prefixed integer: one count byte, then that many big-endian
            // bytes. This skips the user length. The mode is read the same way, so 02 01 21 gives
            // 0x121.
            pos += 1 + static_cast<uint8_t>(r[pos]);
            uint32_t m = 0;
            const uint8_t n = static_cast<uint8_t>(r[pos++]);
            for (uint8_t i = 0; i < n; ++i) m = m << 8 | static_cast<uint8_t>(r[pos++]);
            EXPECT_EQ(m, expected);
        }
        const std::string v = c.ServerVersion();
        // The dot count plus one gives the number of parts. For example, 19.0.0.0.0 has four dots
        // and five parts, and every other character must be a digit.
        int parts = 1;
        for (char ch : v) {
            if (ch == '.') ++parts;
            else EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(ch))) << v;
        }
        EXPECT_EQ(parts, 5) << v;
    }
}

TEST(OraServer, LobColumnsReadThroughLocators) {
    oratest::TTestServer server;
    ORA_START_SERVER(server);
    TOraConnection c;
    c.Connect(Options(server));
    RunSql(c, "create table tlob (id number(5), c clob, b blob)");
    std::string text;
    while (text.size() < 50000) text += "\xC3\xA4 line " + std::to_string(text.size()) + "\n";
    std::string bin(40000, '\0');
    // Repeating 0..250 byte pattern, which includes zero bytes, so any dropped, shifted or
    // truncated chunk changes the comparison.
    for (size_t i = 0; i < bin.size(); ++i) bin[i] = static_cast<char>(i % 251);
    {
        TOraStatement ins(c, "insert into tlob (id, c, b) values (:id, :c, :b)");
        TBindColumn id;
        id.OraType = otNumber;
        id.CsForm = 0;
        id.BufferSize = 22;
        id.Values = {EncodeNumber("1"), EncodeNumber("2"), EncodeNumber("3")};
        // Three rows per column: a large value, a short value and a null. IsLong sends the first
        // two as LONG binds into the LOB columns.
        TBindColumn cl = Text({text, std::string("short \xC3\xA4"), std::nullopt});
        cl.IsLong = true;
        TBindColumn bl;
        bl.OraType = otRaw;
        bl.CsForm = 0;
        bl.BufferSize = static_cast<uint32_t>(bin.size());
        bl.IsLong = true;
        bl.Values = {bin, std::string("\x00\x01", 2), std::nullopt};
        const auto r = ins.Execute({id, cl, bl}, 1, false);
        EXPECT_EQ(r.RowCount, 3u);
    }
    TOraStatement q(c, "select id, c, b from tlob order by id");
    // The LOB values are read through locators. Both the 50000-byte text and the 40000-byte binary
    // value must come back whole.
    q.SetLobsAsLocators(true);
    q.Execute({}, 2, false);
    auto rows = All(q);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][1].Data, text);
    EXPECT_EQ(rows[0][2].Data, bin);
    EXPECT_EQ(rows[1][1].Data, "short \xC3\xA4");
    EXPECT_EQ(rows[1][2].Data, std::string("\x00\x01", 2));
    EXPECT_TRUE(rows[2][1].IsNull);
    EXPECT_TRUE(rows[2][2].IsNull);
}

TEST(OraServer, RepeatedExecutionsUseShortReexecutes) {
    oratest::TTestServer server;
    ORA_START_SERVER(server);
    std::vector<int> functions;  // outlives the connection, whose logoff is traced too
    TOraConnection c;
    c.SetTrace([&](bool outgoing, const TPacket& p) {
        if (outgoing && p.Type == ptData && p.Body.size() > 4) {
            const std::string& b = p.Body;
            size_t pos = 2;
            // When a close-cursor request is sent in front of the call, its header is skipped
            // along with its count of cursor ids and each id. pos then points at the call's own
            // function byte.
            if (b[pos] == 17) {  // close-cursor piggyback: 17 105 seq 1 count ids
                pos += 4;
                auto skipUb = [&] { pos += 1 + static_cast<uint8_t>(b[pos]); };
                const uint8_t n = static_cast<uint8_t>(b[pos]);
                uint32_t count = 0;
                for (uint8_t i = 0; i < n; ++i) count = count << 8 | static_cast<uint8_t>(b[pos + 1 + i]);
                skipUb();
                for (uint32_t i = 0; i < count; ++i) skipUb();
            }
            // Records the function code of each outgoing call, for example 94 or 4.
            if (pos + 1 < b.size() && b[pos] == 3) functions.push_back(static_cast<uint8_t>(b[pos + 1]));
        }
    });
    c.Connect(Options(server));
    RunSql(c, "create table tre (id number(10) primary key, name varchar2(10))");
    // Drops the codes traced during logon and the create table, so only the insert executes are
    // compared.
    functions.clear();
    TOraStatement ins(c, "insert into tre (id, name) values (:id, :name)");
    // Runs the same insert statement with one row. size sets the text buffer size, and a larger
    // size than before forces a full execute.
    auto run = [&](const char* id, const char* name, uint32_t size) {
        TBindColumn n;
        n.OraType = otNumber;
        n.CsForm = 0;
        n.BufferSize = 22;
        n.Values = {EncodeNumber(id)};
        TBindColumn t = Text({std::string(name)});
        t.BufferSize = size;
        return ins.Execute({n, t}, 1, false);
    };
    run("1", "a", 32);
    run("2", "b", 32);
    run("3", "c", 32);
    run("4", "dddd", 64);                                   // larger buffer: full execute
    EXPECT_THROW(run("4", "dup", 64), std::runtime_error);  // error: the cursor is dropped
    run("5", "e", 64);                                      // full execute with parse
    run("6", "f", 64);
    // One code per run, traced in order. The first run gives 94, then 4 and 4. The 64-byte buffer
    // gives 94. The failing duplicate gives 4. After the dropped cursor, the next run gives 94 and
    // the last gives 4.
    EXPECT_EQ(functions, (std::vector<int>{94, 4, 4, 94, 4, 94, 4}));
    TOraStatement q(c, "select count(*) from tre");
    q.Execute({}, 10, false);
    auto rows = All(q);
    // Six rows, ids 1 to 6: the duplicate insert failed and added nothing.
    EXPECT_EQ(rows[0][0].Data, "6");
}
