// TLS (TCPS) through a TLS front of the test server, and the connect fault
// paths against scripted listeners: silence (timeout), refusals, a demand
// for native network encryption, a connection dropped mid-handshake.
#include "OraScriptedPeer.h"
#include "OraTestServer.h"

#include "oracle/UOraConnection.h"
#include "oracle/UOraPacket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

using namespace ora;

namespace {

// A one-connection listener on a free port that runs a script on the
// accepted socket in a thread.
class TScriptedListener : public oratest::TScriptedPeer {
public:
    explicit TScriptedListener(std::function<void(int fd)> script)
        : TScriptedPeer([script = std::move(script)](int fd, int) { script(fd); }) {}
};

std::string ReadPacket(int fd) {
    unsigned char h[8];
    if (recv(fd, h, 8, MSG_WAITALL) != 8) return {};
    const size_t len = static_cast<size_t>(h[0] << 8 | h[1]);
    std::string body(len - 8, '\0');
    if (len > 8) recv(fd, body.data(), body.size(), MSG_WAITALL);
    return std::string(reinterpret_cast<char*>(h), 8) + body;
}

void SendPacket(int fd, uint8_t type, const std::string& body) {
    const size_t len = body.size() + 8;
    std::string p;
    p += static_cast<char>(len >> 8);
    p += static_cast<char>(len);
    p += std::string(2, '\0');
    p += static_cast<char>(type);
    p += std::string(3, '\0');
    p += body;
    send(fd, p.data(), p.size(), MSG_NOSIGNAL);
}

std::string ConnectError(int port, int timeoutMs = 3000) {
    TOraConnection c;
    TConnectOptions o;
    o.ConnectString = "127.0.0.1:" + std::to_string(port) + "/SVC";
    o.User = "u";
    o.Password = "p";
    o.ConnectTimeoutMs = timeoutMs;
    try {
        c.Connect(o);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "connected";
}

}  // namespace

TEST(OraTransport, SilentListenerTimesOut) {
    std::atomic<bool> done{false};
    TScriptedListener l([&](int fd) {
        ReadPacket(fd);
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    const std::string e = ConnectError(l.Port(), 300);
    done = true;
    EXPECT_EQ(e.rfind("ORA-12609", 0), 0u) << e;
}

TEST(OraTransport, RefusalsBecomeOracleMessages) {
    const std::pair<std::string, std::string> cases[] = {
        {"(DESCRIPTION=(TMP=)(VSNNUM=0)(ERR=12514)(ERROR_STACK=(ERROR=(CODE=12514))))", "ORA-12514"},
        {"(DESCRIPTION=(ERR=12660))", "ORA-12660"},
    };
    for (const auto& [text, code] : cases) {
        TScriptedListener l([&, text = text](int fd) {
            ReadPacket(fd);
            std::string body;
            body += '\x22';
            body += '\0';
            body += static_cast<char>(text.size() >> 8);
            body += static_cast<char>(text.size());
            body += text;
            SendPacket(fd, ptRefuse, body);
        });
        const std::string e = ConnectError(l.Port());
        EXPECT_EQ(e.rfind(code, 0), 0u) << e;
    }
}

// A listener that accepts with network services wanted and answers the
// client's offer with one encryption service block.
std::string NetServicesOutcome(uint32_t error, uint8_t algorithm) {
    TScriptedListener l([&](int fd) {
        ReadPacket(fd);
        // ACCEPT, version 314 (2-byte lengths), network services wanted.
        std::string a(24, '\0');
        a[0] = 0x01;
        a[1] = 0x3A;
        a[4] = 0x20;
        a[6] = 0x7F;
        a[7] = static_cast<char>(0xFF);
        a[9] = 1;
        a[14] = 0x01;
        a[15] = 0x01;
        SendPacket(fd, ptAccept, a);
        ReadPacket(fd);  // the client's offer
        std::string b;
        auto u16 = [&](uint16_t v) {
            b += static_cast<char>(v >> 8);
            b += static_cast<char>(v);
        };
        auto u32 = [&](uint32_t v) {
            u16(static_cast<uint16_t>(v >> 16));
            u16(static_cast<uint16_t>(v));
        };
        u32(0xDEADBEEF);
        u16(13 + 8 + 8 + 5);
        u32(0x13000000);
        u16(1);
        b += '\0';
        u16(2);  // encryption: version, chosen algorithm
        u16(2);
        u32(error);
        u16(4);
        u16(5);
        u32(0x13000000);
        u16(1);
        u16(1);
        b += static_cast<char>(algorithm);
        SendPacket(fd, ptData, std::string("\0\0", 2) + b);
        ReadPacket(fd);
    });
    return ConnectError(l.Port());
}

TEST(OraTransport, ServerDemandingNetworkEncryptionIsRefusedClearly) {
    for (const auto& [error, algorithm] : {std::pair<uint32_t, uint8_t>{12650, 0}, {0, 0x11}}) {
        const std::string e = NetServicesOutcome(error, algorithm);
        EXPECT_EQ(e.rfind("ORA-12660", 0), 0u) << e;
        EXPECT_NE(e.find("TLS"), std::string::npos) << e;
    }
    // No algorithm chosen: the handshake goes on (and ends when the listener hangs up).
    const std::string e = NetServicesOutcome(0, 0);
    EXPECT_EQ(e.rfind("ORA-03113", 0), 0u) << e;
}

TEST(OraTransport, DroppedDuringHandshake) {
    TScriptedListener l([](int fd) { ReadPacket(fd); });
    const std::string e = ConnectError(l.Port());
    EXPECT_EQ(e.rfind("ORA-03113", 0), 0u) << e;
}

TEST(OraTransport, NothingListening) {
    int port;
    {
        TScriptedListener l([](int) {});
        port = l.Port();
        // connect once so the thread ends, then the port closes
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        close(fd);
    }
    const std::string e = ConnectError(port);
    EXPECT_EQ(e.rfind("ORA-12541", 0), 0u) << e;
}

class OraTls : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!FServer.Start(why)) GTEST_SKIP() << why;
        const std::string cert = FDir.file("cert.pem"), key = FDir.file("key.pem");
        const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=localhost -addext "
                                "subjectAltName=IP:127.0.0.1,DNS:localhost -days 2 -keyout " +
                                key + " -out " + cert + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "openssl could not make a test certificate";
        FCert = cert;
        if (!FProxy.Start({"/usr/bin/python3", bmtest::SourceDir() + "/tests/oracle/tls_proxy.py", cert, key,
                           std::to_string(FServer.Port())},
                          why))
            GTEST_SKIP() << why;
    }
    TConnectOptions Options() const {
        TConnectOptions o;
        o.ConnectString = "tcps://127.0.0.1:" + std::to_string(FProxy.Port()) + "/ORCLPDB1";
        o.User = "scott";
        o.Password = "tiger";
        o.ConnectTimeoutMs = 5000;
        return o;
    }
    oratest::TTestServer FServer;
    bmtest::TempDir FDir;
    std::string FCert;
    oratest::TListeningProcess FProxy;
};

TEST_F(OraTls, QueryOverTls) {
    TConnectOptions o = Options();
    o.Tls.CaFile = FCert;
    TOraConnection c;
    c.Connect(o);
    TOraStatement st(c, "select 'secure' from dual");
    st.Execute({}, 10, false);
    std::vector<TDAValue> row;
    ASSERT_TRUE(st.Fetch(row));
    EXPECT_EQ(row[0].Data, "secure");
}

TEST_F(OraTls, UntrustedCertificateIsRefused) {
    TOraConnection c;
    try {
        c.Connect(Options());
        FAIL() << "connected to an untrusted server";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("ORA-29024", 0), 0u) << e.what();
    }
}

TEST_F(OraTls, HostNameMismatchIsRefused) {
    TConnectOptions o = Options();
    o.Tls.CaFile = FCert;
    o.Tls.ServerDnMatch = "db.example.com";
    TOraConnection c;
    EXPECT_THROW(c.Connect(o), std::runtime_error);
}

class OraFaults : public oratest::TFaultRelayTest {};

TEST_F(OraFaults, BreakAndResetBeforeAnError) {
    TOraConnection c;
    c.Connect(Options());
    try {
        TOraStatement st(c, "select * from BREAKTEST");
        st.Execute({}, 10, false);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("ORA-", 0), 0u) << e.what();
    }
    // The session goes on after the reset.
    TOraStatement q(c, "select 'after' from dual");
    q.Execute({}, 10, false);
    std::vector<TDAValue> row;
    ASSERT_TRUE(q.Fetch(row));
    EXPECT_EQ(row[0].Data, "after");
}

TEST_F(OraFaults, BreakAndResetBeforeAResult) {
    TOraConnection c;
    c.Connect(Options());
    TOraStatement q(c, "select 'BREAKTEST' from dual");
    q.Execute({}, 10, false);
    std::vector<TDAValue> row;
    ASSERT_TRUE(q.Fetch(row));
    EXPECT_EQ(row[0].Data, "BREAKTEST");
}

TEST_F(OraFaults, CallTimeoutEndsTheCallAndTheSession) {
    TConnectOptions o = Options();
    o.CallTimeoutMs = 400;
    TOraConnection c;
    c.Connect(o);
    try {
        TOraStatement st(c, "select 'STALLTEST' from dual");
        st.Execute({}, 10, false);
        FAIL() << "no timeout";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("ORA-12609", 0), 0u) << e.what();
    }
    EXPECT_FALSE(c.Connected());
    EXPECT_FALSE(c.Ping());
    TOraStatement again(c, "select 1 from dual");
    try {
        again.Execute({}, 10, false);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("ORA-03114", 0), 0u) << e.what();
    }
}
