// TLS listeners that ask more of the client: one that requires a client
// certificate (PEM certificate and key given to the client), and the check
// of the server certificate's subject DN named by SSL_SERVER_CERT_DN.
#include "OraTestServer.h"

#include "oracle/UOraConnection.h"
#include "oracle/UOraProvider.h"

#include <gtest/gtest.h>

using namespace ora;

namespace {

bool MakeCertificate(const std::string& subject, const std::string& cert, const std::string& key) {
    const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -subj '" + subject +
                            "' -addext subjectAltName=IP:127.0.0.1,DNS:localhost -days 2 -keyout " + key + " -out " +
                            cert + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

}  // namespace

class OraTlsClient : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!FServer.Start(why)) GTEST_SKIP() << why;
        if (!MakeCertificate("/CN=localhost/O=Brindlemoor Test", FServerCert, FServerKey) ||
            !MakeCertificate("/CN=loader/O=Brindlemoor Test", FClientCert, FClientKey))
            GTEST_SKIP() << "openssl could not make test certificates";
        // The client certificate is its own issuer.
        if (!FProxy.Start({"/usr/bin/python3", bmtest::SourceDir() + "/tests/oracle/tls_proxy.py", FServerCert,
                           FServerKey, std::to_string(FServer.Port()), FClientCert},
                          why))
            GTEST_SKIP() << why;
    }
    TConnectOptions Options(const std::string& security = "") const {
        TConnectOptions o;
        o.ConnectString =
            "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCPS)(HOST=127.0.0.1)(PORT=" + std::to_string(FProxy.Port()) +
            "))(CONNECT_DATA=(SERVICE_NAME=ORCLPDB1))" + security + ")";
        o.User = "scott";
        o.Password = "tiger";
        o.ConnectTimeoutMs = 5000;
        o.Tls.CaFile = FServerCert;
        o.Tls.CertFile = FClientCert;
        o.Tls.KeyFile = FClientKey;
        return o;
    }
    static std::string Query(TOraConnection& c) {
        TOraStatement st(c, "select 'secure' from dual");
        st.Execute({}, 10, false);
        std::vector<TDAValue> row;
        return st.Fetch(row) ? row[0].Data : "";
    }
    oratest::TTestServer FServer;
    bmtest::TempDir FDir;
    const std::string FServerCert = FDir.file("server.pem"), FServerKey = FDir.file("server.key");
    const std::string FClientCert = FDir.file("client.pem"), FClientKey = FDir.file("client.key");
    oratest::TListeningProcess FProxy;
};

TEST_F(OraTlsClient, ClientCertificateIsPresented) {
    TOraConnection c;
    c.Connect(Options());
    EXPECT_EQ(Query(c), "secure");
}

TEST_F(OraTlsClient, WithoutClientCertificateTheListenerRefuses) {
    TConnectOptions o = Options();
    o.Tls.CertFile.clear();
    o.Tls.KeyFile.clear();
    TOraConnection c;
    try {
        c.Connect(o);
        FAIL() << "connected without a client certificate";
    } catch (const EOraError& e) {
        EXPECT_TRUE(e.IsSessionDead) << e.what();
    }
}

TEST_F(OraTlsClient, MissingKeyFileIsReportedByName) {
    TConnectOptions o = Options();
    o.Tls.KeyFile = FDir.file("absent.key");
    TOraConnection c;
    try {
        c.Connect(o);
        FAIL() << "connected with a missing key file";
    } catch (const EOraError& e) {
        EXPECT_EQ(e.Code, oeTlsHandshake);
        EXPECT_NE(std::string(e.what()).find("absent.key"), std::string::npos) << e.what();
    }
}

TEST_F(OraTlsClient, ServerCertificateDnIsChecked) {
    const struct {
        std::string Dn;
        bool Accepted;
    } cases[] = {
        {"CN=localhost,O=Brindlemoor Test", true},
        {"O=Brindlemoor Test, CN=localhost", true},  // order and spacing do not matter
        {"CN=db.example.com,O=Brindlemoor Test", false},
        {"CN=localhost", false},  // the whole subject must match
    };
    for (const auto& c : cases) {
        TOraConnection conn;
        const std::string security = "(SECURITY=(SSL_SERVER_CERT_DN=\"" + c.Dn + "\"))";
        try {
            conn.Connect(Options(security));
            EXPECT_TRUE(c.Accepted) << c.Dn;
            EXPECT_EQ(Query(conn), "secure");
        } catch (const EOraError& e) {
            EXPECT_FALSE(c.Accepted) << c.Dn << ": " << e.what();
            EXPECT_EQ(e.Code, oeTlsHandshake) << e.what();
            EXPECT_NE(std::string(e.what()).find("does not match"), std::string::npos) << e.what();
        }
    }
    // The same check from the logon option.
    TConnectOptions o = Options();
    o.Tls.ServerCertDn = "CN=other,O=Brindlemoor Test";
    TOraConnection conn;
    EXPECT_THROW(conn.Connect(o), EOraError);
}

TEST(OraConnectOptions, TimeoutAndTlsSettingsReachTheConnection) {
    std::map<std::string, std::string> opts = {{"ConnectTimeout", "7"},  {"CallTimeout", "30"},
                                               {"SSLCAFile", "/ca.pem"}, {"SSLCertFile", "/c.pem"},
                                               {"SSLKeyFile", "/c.key"}, {"SSLServerCertDN", "CN=db"}};
    TDAConnectSettings s;
    s.Server = "h:1521/svc";
    s.Option = [&](const std::string& name, const std::string& def) {
        auto it = opts.find(name);
        return it == opts.end() ? def : it->second;
    };
    TConnectOptions o = ConnectOptionsFrom(s);
    EXPECT_EQ(o.ConnectTimeoutMs, 7000);
    EXPECT_EQ(o.CallTimeoutMs, 30000);
    EXPECT_EQ(o.Tls.CaFile, "/ca.pem");
    EXPECT_EQ(o.Tls.CertFile, "/c.pem");
    EXPECT_EQ(o.Tls.KeyFile, "/c.key");
    EXPECT_EQ(o.Tls.ServerCertDn, "CN=db");
    // Defaults: the whole logon within 15 s, calls unbounded.
    opts.clear();
    o = ConnectOptionsFrom(s);
    EXPECT_EQ(o.ConnectTimeoutMs, DefaultConnectTimeoutMs);
    EXPECT_EQ(o.CallTimeoutMs, 0);
    for (const char* bad : {"ten", "-1", "5s", "99999999"}) {
        opts = {{"CallTimeout", bad}};
        EXPECT_THROW(ConnectOptionsFrom(s), std::runtime_error) << bad;
    }
}
