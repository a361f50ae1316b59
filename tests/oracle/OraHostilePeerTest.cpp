// Peers that misbehave on purpose: listeners that answer every CONNECT with
// RESEND, trickle their ACCEPT, redirect to descriptors nested thousands of
// levels deep or to another listener in each REDIRECT form; packets that
// declare huge lengths; and, through a relay in front of the test server,
// several RESET markers after a break, a data packet sent twice, a BREAK
// while no call is in flight, and a stop request during a stalled call.
// Each must end in a clear error (or the right result), never a hang, a
// crash or a miscount.
#include "OraScriptedPeer.h"
#include "OraTestServer.h"

#include "oracle/UOraConnection.h"
#include "oracle/UOraPacket.h"
#include "oracle/UOraTnsNames.h"
#include "oracle/UOraTransport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace ora;
using namespace oratest;

namespace {

TConnectOptions OptionsFor(int port, int timeoutMs = 3000) {
    TConnectOptions o;
    o.ConnectString = "127.0.0.1:" + std::to_string(port) + "/SVC";
    o.User = "u";
    o.Password = "p";
    o.ConnectTimeoutMs = timeoutMs;
    return o;
}

// The error of a connect: code, session dead flag and text.
struct TOutcome {
    int Code = -1;
    bool Dead = false;
    std::string Text = "connected";
};

TOutcome ConnectOutcome(const TConnectOptions& o) {
    TOraConnection c;
    TOutcome out;
    try {
        c.Connect(o);
    } catch (const EOraError& e) {
        out = {e.Code, e.IsSessionDead, e.what()};
    } catch (const std::exception& e) {
        out = {0, false, e.what()};
    }
    return out;
}

std::string Nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "(ADDRESS=";
    s += "(HOST=h)";
    for (int i = 0; i < depth; ++i) s += ")";
    return s;
}

}  // namespace

TEST(OraHostile, DescriptorDepthAndSizeAreBounded) {
    const struct {
        std::string Text;
        const char* Expected;
    } cases[] = {
        {"(DESCRIPTION=" + Nested(32000) + "(CONNECT_DATA=(SID=x)))", "longer than"},
        {"(DESCRIPTION=" + Nested(5000) + "(CONNECT_DATA=(SID=x)))", "nested more than"},
        {"(DESCRIPTION=" + Nested(40) + "(CONNECT_DATA=(SID=x)))", "nested more than"},
        {"(DESCRIPTION=(ADDRESS=(HOST=h)(PORT=1))(CONNECT_DATA=(SID=" + std::string(70000, 'x') + ")))", "longer than"},
    };
    for (const auto& c : cases) {
        try {
            ParseDescriptor(c.Text);
            ADD_FAILURE() << "accepted " << c.Text.substr(0, 60);
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.Expected), std::string::npos) << e.what();
        }
    }
    // A deep but reasonable descriptor still parses.
    EXPECT_EQ(ParseDescriptor("(DESCRIPTION=(ADDRESS_LIST=(ADDRESS=(PROTOCOL=tcp)(HOST=h)(PORT=1)))"
                              "(CONNECT_DATA=(SERVICE_NAME=s)))")
                  .Addresses.size(),
              1u);
    // The same bound for a server text typed by the user.
    EXPECT_THROW(ResolveConnectString("(DESCRIPTION=" + Nested(32000) + "(CONNECT_DATA=(SID=x)))"), std::runtime_error);
}

TEST(OraHostile, RedirectToADeepDescriptorIsRefused) {
    TScriptedPeer l([](int fd, int) {
        ReadPacket2(fd);
        SendAll(fd, Packet2(ptRedirect, WithLength(Nested(32000).substr(0, 60000))));
        ReadPacket2(fd);
    });
    const TOutcome o = ConnectOutcome(OptionsFor(l.Port()));
    EXPECT_NE(o.Text.find("Invalid connect descriptor"), std::string::npos) << o.Text;
}

TEST(OraHostile, EndlessResendIsBounded) {
    std::atomic<int> connects{0};
    TScriptedPeer l([&](int fd, int) {
        while (!ReadPacket2(fd).empty()) {
            ++connects;
            SendAll(fd, Packet2(ptResend, ""));
        }
    });
    const TOutcome o = ConnectOutcome(OptionsFor(l.Port()));
    EXPECT_EQ(o.Code, oeConnectionRefused) << o.Text;
    EXPECT_TRUE(o.Dead);
    EXPECT_NE(o.Text.find("RESEND or REDIRECT"), std::string::npos) << o.Text;
    EXPECT_LE(connects.load(), MaxConnectHops + 1);
}

TEST(OraHostile, TrickledAcceptKeepsToTheLogonDeadline) {
    TScriptedPeer l([](int fd, int) {
        ReadPacket2(fd);
        const std::string accept = Packet2(ptAccept, std::string(24, '\0'));
        for (char c : accept) {
            SendAll(fd, std::string(1, c));
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            if (send(fd, "", 0, MSG_NOSIGNAL) < 0) return;
        }
    });
    // Each byte comes well within any per-read timeout; only a bound on
    // the whole logon ends this.
    const TOutcome o = ConnectOutcome(OptionsFor(l.Port(), 600));
    EXPECT_EQ(o.Code, oeReceiveTimeout) << o.Text;
    EXPECT_TRUE(o.Dead);
}

TEST(OraHostile, HugePacketLengthIsRefusedBeforeAllocation) {
    // A large-SDU packet header that declares 128 MB after an 8 KB SDU.
    TScriptedPeer l([](int fd, int) {
        const unsigned char h[8] = {0x08, 0x00, 0x00, 0x00, ptData, 0, 0, 0};
        SendAll(fd, std::string(reinterpret_cast<const char*>(h), 8));
        char b;
        recv(fd, &b, 1, 0);
    });
    TTransport t;
    t.Connect("127.0.0.1", l.Port(), 2000);
    t.SetReadTimeout(2000);
    TPacketChannel ch(t);
    ch.SetLargeSdu(true);
    ch.SetSdu(8192);
    try {
        ch.Receive();
        FAIL() << "accepted a 128 MB packet";
    } catch (const EOraError& e) {
        EXPECT_EQ(e.Code, oeBadPacket) << e.what();
        EXPECT_TRUE(e.IsSessionDead);
    }
    EXPECT_FALSE(t.IsOpen());
}

TEST(OraHostile, ReadsGrowOnlyWithArrivingBytes) {
    // 1 MB announced, 10 bytes sent, then the peer closes: the read fails
    // with end-of-file and has not reserved the announced size.
    TScriptedPeer l([](int fd, int) { SendAll(fd, std::string(10, 'x')); });
    TTransport t;
    t.Connect("127.0.0.1", l.Port(), 2000);
    t.SetReadTimeout(2000);
    std::string out;
    EXPECT_THROW(t.ReadExact(1 << 20, out), EOraError);
    EXPECT_LE(out.capacity(), 128u * 1024u);
}

// REDIRECT forms: the first listener redirects to the second, which records
// the CONNECT it gets and refuses it.
TEST(OraHostile, RedirectFormsReachTheNewAddress) {
    struct TCase {
        const char* Name;
        uint8_t Flags;
        bool InDataPacket;
        bool WithConnectData;
    };
    const TCase cases[] = {
        {"address inline", 0, false, false},
        {"address in a DATA packet", 0, true, false},
        {"address and connect data inline, flag 0x02", PacketFlagRedirectData, false, true},
        {"address and connect data in a DATA packet, flag 0x02", PacketFlagRedirectData, true, true},
    };
    for (const TCase& c : cases) {
        std::string seenConnect;
        uint8_t seenFlags = 0;
        TScriptedPeer second([&](int fd, int) {
            const std::string p = ReadPacket2(fd);
            if (p.size() >= 8) seenFlags = static_cast<uint8_t>(p[5]);
            seenConnect = p.size() > 8 + 66 ? p.substr(8 + 66) : "";
            if (seenConnect.empty()) {
                // Long connect data follows in a DATA packet.
                const std::string d = ReadPacket2(fd);
                if (d.size() > 10) seenConnect = d.substr(10);
            }
            SendAll(fd, Packet2(ptRefuse, std::string("\x22\0", 2) + WithLength("(DESCRIPTION=(ERR=12514))")));
        });
        const std::string address =
            "(ADDRESS=(PROTOCOL=tcp)(HOST=127.0.0.1)(PORT=" + std::to_string(second.Port()) + "))";
        const std::string newData = "(DESCRIPTION=(CONNECT_DATA=(SERVICE_NAME=SVC)(INSTANCE_NAME=I1)))";
        const std::string text = c.WithConnectData ? address + std::string(1, '\0') + newData : address;
        TScriptedPeer first([&](int fd, int) {
            ReadPacket2(fd);
            if (c.InDataPacket) {
                // The REDIRECT holds only the length; the text follows.
                SendAll(fd, Packet2(ptRedirect, WithLength(text).substr(0, 2), c.Flags) +
                                Packet2(ptData, std::string(2, '\0') + text));
            } else {
                SendAll(fd, Packet2(ptRedirect, WithLength(text), c.Flags));
            }
            ReadPacket2(fd);
        });
        const TOutcome o = ConnectOutcome(OptionsFor(first.Port()));
        EXPECT_EQ(o.Code, oeUnknownService) << c.Name << ": " << o.Text;
        EXPECT_EQ(seenFlags & PacketFlagRedirectedConnect, PacketFlagRedirectedConnect) << c.Name;
        if (c.WithConnectData)
            EXPECT_NE(seenConnect.find("INSTANCE_NAME=I1"), std::string::npos) << c.Name << ": " << seenConnect;
        else EXPECT_NE(seenConnect.find("SERVICE_NAME=SVC"), std::string::npos) << c.Name << ": " << seenConnect;
    }
}

// Through the fault relay in front of the test server.
class OraHostileRelay : public oratest::TFaultRelayTest {
protected:
    static std::string One(TOraConnection& c, const std::string& sql) {
        TOraStatement st(c, sql);
        st.Execute({}, 10, false);
        std::vector<TDAValue> row;
        return st.Fetch(row) ? row[0].Data : "(no row)";
    }
};

TEST_F(OraHostileRelay, AnyNumberOfResetMarkersThenTheErrorReachesTheCaller) {
    for (int n : {1, 2, 3}) {
        TOraConnection c;
        c.Connect(Options());
        try {
            One(c, "select * from RESETS" + std::to_string(n) + "TEST");
            ADD_FAILURE() << n << " markers: no error";
        } catch (const EOraError& e) {
            EXPECT_EQ(e.Code, 942) << n << " markers: " << e.what();
            EXPECT_FALSE(e.IsSessionDead) << e.what();
        }
        EXPECT_EQ(One(c, "select 'after' from dual"), "after") << n << " markers";
        // A result after the reset is the call's result.
        EXPECT_EQ(One(c, "select 'RESETS" + std::to_string(n) + "TEST' from dual"),
                  "RESETS" + std::to_string(n) + "TEST");
    }
}

TEST_F(OraHostileRelay, DataPacketSentTwiceBreaksTheSession) {
    TOraConnection c;
    c.Connect(Options());
    EXPECT_EQ(One(c, "select 'DUPTEST' from dual"), "DUPTEST");
    try {
        c.Commit();
        FAIL() << "the duplicate went unnoticed";
    } catch (const EOraError& e) {
        EXPECT_TRUE(e.IsSessionDead) << e.what();
    }
    EXPECT_FALSE(c.Connected());
    EXPECT_FALSE(c.Ping());
}

TEST_F(OraHostileRelay, BreakBetweenCallsBreaksTheSession) {
    TOraConnection c;
    c.Connect(Options());
    EXPECT_EQ(One(c, "select 'LATEBREAK' from dual"), "LATEBREAK");
    try {
        One(c, "select 'next' from dual");
        FAIL() << "the unsolicited break went unnoticed";
    } catch (const EOraError& e) {
        EXPECT_TRUE(e.IsSessionDead) << e.what();
    }
    EXPECT_FALSE(c.Connected());
}

TEST_F(OraHostileRelay, StopRequestEndsAStalledCall) {
    TOraConnection c;
    c.Connect(Options());
    std::atomic<bool> stop{false};
    SetTransportStopFlag(&stop);
    std::thread requester([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
    });
    try {
        One(c, "select 'STALLTEST' from dual");
        ADD_FAILURE() << "the stalled call returned";
    } catch (const EOraError& e) {
        EXPECT_EQ(e.Code, oeUserRequestedCancel) << e.what();
        EXPECT_TRUE(e.IsSessionDead);
    }
    requester.join();
    SetTransportStopFlag(nullptr);
    EXPECT_FALSE(c.Connected());
}
