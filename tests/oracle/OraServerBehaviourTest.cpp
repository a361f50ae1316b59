// The client against the test server switched to behave as real servers do
// in the corners the drivers know: LOB locators in the first execute of a
// query without defines (CLOB, NCLOB, BLOB), warnings at logon and on
// executes, every REDIRECT form, RESENDs (also asking for TLS
// renegotiation), a TLS listener that requires a client certificate, and a
// server that stops answering in the middle of a fetch.
#include "OraTestServer.h"

#include "core/ULogger.h"
#include "dal/UUniConnection.h"
#include "oracle/UOraConnection.h"
#include "oracle/UOraEncoding.h"
#include "oracle/UOraProvider.h"

#include <gtest/gtest.h>

using namespace ora;

namespace {

TConnectOptions OptionsFor(const oratest::TTestServer& s, const std::string& protocol = "") {
    TConnectOptions o;
    o.ConnectString = protocol + s.HostPort() + "/ORCLPDB1";
    o.User = "scott";
    o.Password = "tiger";
    o.ConnectTimeoutMs = 10000;
    return o;
}

// Runs the query and collects every row. The second Execute argument is 2, which the LOB test
// below calls the fetch size. Fetch refills the same row vector each time, so each row is copied
// into the result until Fetch returns false.
std::vector<std::vector<TDAValue>> All(TOraConnection& c, const std::string& sql, bool lobsAsLocators = false) {
    TOraStatement st(c, sql);
    st.SetLobsAsLocators(lobsAsLocators);
    st.Execute({}, 2, false);
    std::vector<std::vector<TDAValue>> rows;
    std::vector<TDAValue> row;
    while (st.Fetch(row)) rows.push_back(row);
    return rows;
}

// Executes a statement only for its side effect, such as DDL or DML. Nothing is fetched, and the
// statement is released when the function returns.
void RunSql(TOraConnection& c, const std::string& sql) {
    TOraStatement st(c, sql);
    st.Execute({}, 2, false);
}

// Test certificates made by the test server's own helper.
struct TCerts {
    bmtest::TempDir Dir;
    bool Made = false;
    // Runs the test server's certificate helper to write the CA, server, client and stranger files
    // into the temp directory. Made is true only when the command exits with status 0. The TLS
    // test skips instead of failing when the helper is unavailable.
    TCerts() {
        Made = std::system(("/usr/bin/python3 " + bmtest::SourceDir() +
                            "/tools/oracle-test-server/conformance/testcerts.py " + Dir.path().string() + " >/dev/null")
                               .c_str()) == 0;
    }
    // Gives the full path of one generated file inside the temp directory.
    std::string File(const char* name) const { return Dir.file(name); }
};

}  // namespace

TEST(OraServerBehaviour, LobLocatorsBeforeAnyDefine) {
    // Switches the server to send LOB locators in the first execute of a query that has no defines
    // yet, as the test name describes.
    oratest::TTestServer server({"--lob-locators"});
    ORA_START_SERVER(server);
    TOraConnection c;
    c.Connect(OptionsFor(server));
    RunSql(c, "create table lobs (id number, c clob, n nclob, b blob)");
    // Mixes multibyte UTF-8 characters with 5000 ASCII bytes, so the CLOB value is longer than
    // 5000 bytes and is not plain ASCII.
    const std::string text = "\xC3\xA4rger \xE2\x82\xAC " + std::string(5000, 'x');
    {
        TBindColumn id;
        id.OraType = otNumber;
        id.CsForm = 0;
        id.BufferSize = 22;
        TBindColumn clob, nclob, blob;
        clob.OraType = nclob.OraType = otClob;
        blob.OraType = otBlob;
        blob.CsForm = 0;
        // Builds five rows in one set of bind columns. Each value ends in its row number, so the
        // ordered select can tell each row apart.
        for (int i = 1; i <= 5; ++i) {
            id.Values.push_back(EncodeNumber(std::to_string(i)));
            clob.Values.push_back(text + std::to_string(i));
            nclob.Values.push_back("n" + std::to_string(i));
            blob.Values.push_back(std::string("\0\x01\xFF", 3) + std::to_string(i));
        }
        TOraStatement ins(c, "insert into lobs values (:1, :2, :3, :4)");
        // All five rows go to the server in this single execute, because every bind column holds
        // five values.
        ins.Execute({id, clob, nclob, blob}, 1, false, true, true);
        c.Commit();
    }
    // Fetch size 2: rows come with the first execute and with two fetches.
    for (bool asLocators : {false, true}) {
        const auto rows = All(c, "select id, c, n, b from lobs order by id", asLocators);
        ASSERT_EQ(rows.size(), 5u) << asLocators;
        for (int i = 1; i <= 5; ++i) {
            const auto& r = rows[static_cast<size_t>(i - 1)];
            EXPECT_EQ(r[0].Data, std::to_string(i));
            EXPECT_EQ(r[1].Data, text + std::to_string(i));
            EXPECT_EQ(r[2].Data, "n" + std::to_string(i));
            EXPECT_EQ(r[3].Data, std::string("\0\x01\xFF", 3) + std::to_string(i));
        }
    }
}

TEST(OraServerBehaviour, WarningsReachTheHandlerAndCallsGoOn) {
    // Makes the server attach a warning to the logon reply and to execute replies.
    oratest::TTestServer server({"--logon-warning", "--execute-warning"});
    ORA_START_SERVER(server);
    std::vector<TServerWarning> warnings;
    TOraConnection c;
    // Collects the warnings in the order the client reports them, so the index tells logon
    // warnings from execute warnings.
    c.SetWarningHandler([&](const TServerWarning& w) { warnings.push_back(w); });
    c.Connect(OptionsFor(server));
    // After connecting, exactly one warning must exist: the logon one. The connect must still
    // succeed despite it.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].Number, 28002u);
    EXPECT_EQ(warnings[0].Message.rfind("ORA-28002: the password will expire", 0), 0u) << warnings[0].Message;
    const auto rows = All(c, "select 'ok' from dual");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].Data, "ok");
    // The query must add at least one warning, and the first of those must carry 24347. The query
    // must still return its row.
    ASSERT_GE(warnings.size(), 2u);
    EXPECT_EQ(warnings[1].Number, 24347u);
}

TEST(OraServerBehaviour, EveryRedirectFormIsFollowed) {
    // Each redirect form gets a fresh server. The exception is turned into a failure tagged with
    // the form, so the remaining forms are still tried.
    for (const char* form : {"data", "inline", "address", "address-inline"}) {
        oratest::TTestServer server({"--redirect", form, "--redirect-listener"});
        ORA_START_SERVER(server);
        TOraConnection c;
        try {
            c.Connect(OptionsFor(server));
            const auto rows = All(c, "select 'redirected' from dual");
            ASSERT_EQ(rows.size(), 1u) << form;
            EXPECT_EQ(rows[0][0].Data, "redirected") << form;
        } catch (const std::exception& e) {
            ADD_FAILURE() << form << ": " << e.what();
        }
    }
}

TEST(OraServerBehaviour, ResendsAreAnsweredAndBounded) {
    {
        // Three RESENDs must be answered, after which the connection and a query work normally.
        oratest::TTestServer server({"--resend", "3"});
        ORA_START_SERVER(server);
        TOraConnection c;
        c.Connect(OptionsFor(server));
        EXPECT_EQ(All(c, "select 'again' from dual").at(0).at(0).Data, "again");
    }
    {
        // With 100 RESENDs the client must stop and throw oeConnectionRefused rather than keep
        // answering.
        oratest::TTestServer server({"--resend", "100"});
        ORA_START_SERVER(server);
        TOraConnection c;
        try {
            c.Connect(OptionsFor(server));
            FAIL() << "connected after 100 RESENDs";
        } catch (const EOraError& e) {
            EXPECT_EQ(e.Code, oeConnectionRefused) << e.what();
        }
    }
}

TEST(OraServerBehaviour, TlsListenerWithClientCertificatesRenegotiationAndRedirect) {
    TCerts certs;
    if (!certs.Made) GTEST_SKIP() << "test certificates could not be made";
    // Server certificate, key and CA flags shared by every variant. Each variant's own flags are
    // appended to them.
    const std::vector<std::string> tls = {"--tls-cert", certs.File("server.pem"), "--tls-key", certs.File("server.key"),
                                          "--tls-ca",   certs.File("ca.pem")};
    // Three variants: a plain TLS listener, a RESEND that asks for TLS renegotiation, and an
    // inline redirect to a second listener.
    const std::vector<std::vector<std::string>> variants = {
        {}, {"--resend-tls"}, {"--redirect", "inline", "--redirect-listener"}};
    for (const auto& variant : variants) {
        // Label for failure messages: the first flag of the variant, or "plain" when it has none.
        const std::string name = variant.empty() ? "plain" : variant[0];
        std::vector<std::string> args = tls;
        args.insert(args.end(), variant.begin(), variant.end());
        oratest::TTestServer server(args);
        ORA_START_SERVER(server);
        TConnectOptions o = OptionsFor(server, "tcps://");
        o.Tls.CaFile = certs.File("ca.pem");
        o.Tls.CertFile = certs.File("client.pem");
        o.Tls.KeyFile = certs.File("client.key");
        {
            TOraConnection c;
            c.Connect(o);
            EXPECT_EQ(All(c, "select 'tls' from dual").at(0).at(0).Data, "tls") << name;
        }
        // A certificate of another issuer is refused.
        o.Tls.CertFile = certs.File("stranger.pem");
        o.Tls.KeyFile = certs.File("stranger.key");
        TOraConnection c;
        // The same options with the stranger certificate must make Connect throw EOraError. This
        // holds for each of the three variants.
        EXPECT_THROW(c.Connect(o), EOraError) << name;
    }
}

TEST(OraServerBehaviour, ServerStallingMidFetchEndsWithinTheCallTimeout) {
    oratest::TTestServer server({"--stall-fetch"});
    ORA_START_SERVER(server);
    TConnectOptions o = OptionsFor(server);
    // A 500 ms call timeout keeps the stalled fetch from blocking the test.
    o.CallTimeoutMs = 500;
    TOraConnection c;
    c.Connect(o);
    RunSql(c, "create table many (n number)");
    {
        TBindColumn n;
        n.OraType = otNumber;
        n.CsForm = 0;
        n.BufferSize = 22;
        for (int i = 0; i < 300; ++i) n.Values.push_back(EncodeNumber(std::to_string(i)));
        TOraStatement ins(c, "insert into many values (:1)");
        ins.Execute({n}, 1, false);
        c.Commit();
    }
    TOraStatement q(c, "select n from many order by n");
    // Fetch size 50, so the first batch of rows can arrive before the server stalls.
    q.Execute({}, 50, false);
    std::vector<TDAValue> row;
    size_t got = 0;
    try {
        while (q.Fetch(row)) ++got;
        FAIL() << "the stalled fetch returned";
    } catch (const EOraError& e) {
        EXPECT_EQ(e.Code, oeReceiveTimeout) << e.what();
        EXPECT_TRUE(e.IsSessionDead);
    }
    // At least one batch of 50 rows must have been read before the timeout.
    EXPECT_GE(got, 50u);
    // A receive timeout marks the session dead, so the connection must report itself as
    // disconnected.
    EXPECT_FALSE(c.Connected());
}

TEST(OraServerBehaviour, LogonWarningIsLoggedAtWarningLevel) {
    oratest::TTestServer server({"--logon-warning"});
    ORA_START_SERVER(server);
    // Appender that keeps each log line in memory for inspection.
    struct TLines : TLogAppender {
        std::vector<std::string> Lines;
        void Append(const std::string& line) override { Lines.push_back(line); }
    } log;
    // Only warning-level and higher lines reach this appender. Other log output therefore cannot
    // change the line count.
    log.Threshold = llWarn;
    TLog::Global().AddAppender(&log);
    // Registers the Oracle provider so that the ProviderName "Oracle" resolves through the generic
    // connection.
    RegisterOracleProvider();
    TUniConnection c;
    c.ProviderName = "Oracle";
    c.Server = server.HostPort() + "/ORCLPDB1";
    c.Username = "scott";
    c.Password = "tiger";
    c.Open();
    c.Close();
    // Detached before log goes out of scope, since the global logger holds only its address.
    TLog::Global().RemoveAppender(&log);
    // Exactly one warning line, and it must start with the warning level prefix followed by the
    // ORA-28002 text.
    ASSERT_EQ(log.Lines.size(), 1u);
    EXPECT_NE(log.Lines[0].find(LogLevelPrefix(llWarn) + "ORA-28002: the password will expire"), std::string::npos)
        << log.Lines[0];
}
