// The test-server helper: it starts a listening server on a free port, the
// listener answers a connect for an unknown service with Oracle's refusal,
// and stopping it closes the port and removes the data folder. The listener
// switches (REDIRECT forms, RESEND) answer a bare CONNECT with the packets
// the thin drivers are checked against in the conformance runs.
#include "support/OracleTestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Opens a TCP connection to an IPv4 address given as text; on a failed connect it closes the
// socket and returns -1, which lets the stop test show that a port no longer listens.
int Connect(const std::string& host, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A minimal TNS CONNECT packet (version 318, SDU 8192) carrying the text.
std::string ConnectPacket(const std::string& text) {
    // The header is 74 bytes and the text follows directly, so the data offset written at 26 is
    // the header size; with a 50-byte text the total length at offset 0 is 124 (0x00 0x7C).
    std::string p(74, '\0');
    // Writes a 16-bit value big-endian, high byte first: 8192 (0x2000) becomes 0x20 then 0x00.
    auto put16 = [&p](size_t at, unsigned v) {
        p[at] = static_cast<char>(v >> 8);
        p[at + 1] = static_cast<char>(v & 0xFF);
    };
    put16(0, static_cast<unsigned>(74 + text.size()));
    // Byte 4 is the packet type; 1 is CONNECT, and the replies below are told apart by the same
    // byte (4 REFUSE, 5 REDIRECT, 6 DATA, 11 RESEND, 2 ACCEPT).
    p[4] = 1;
    put16(8, 318);
    put16(10, 300);
    put16(14, 8192);
    put16(16, 65535);
    put16(22, 1);
    // Offsets 24 and 26 give the connect text's length and where it starts in the packet.
    put16(24, static_cast<unsigned>(text.size()));
    put16(26, 74);
    return p + text;
}

// One listener reply packet (2-byte length form, before ACCEPT).
std::string ReadPacket(int fd) {
    // Reads one packet and no more: first up to the 8-byte header, then, once the first two bytes
    // are in, up to the big-endian length they give, never less than 8. Each read asks only for
    // the bytes still missing, so a packet that follows stays unread for the next call. With 0x00
    // 0x0A the target becomes 10, two bytes past the header. On end of stream or error it returns
    // what it has, which may be short.
    std::string out;
    char buf[512];
    size_t want = 8;
    while (out.size() < want) {
        const ssize_t n = read(fd, buf, std::min(sizeof buf, want - out.size()));
        if (n <= 0) return out;
        out.append(buf, static_cast<size_t>(n));
        if (out.size() >= 2 && want == 8)
            want = std::max<size_t>(8, (static_cast<unsigned char>(out[0]) << 8) | static_cast<unsigned char>(out[1]));
    }
    return out;
}

// Reads until end of stream or an error, so it returns only after the listener closes the
// connection, as it does after a refusal.
std::string ReadAll(int fd) {
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
}

}  // namespace

// The connect string is host, port and the default service ORCLPDB1.
TEST(OracleTestServer, ListensAndRefusesUnknownServices) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    bmtest::OracleTestServer server;
    ASSERT_GT(server.port(), 0);
    EXPECT_EQ(server.host(), "127.0.0.1");
    EXPECT_EQ(server.connectString(), "127.0.0.1:" + std::to_string(server.port()) + "/ORCLPDB1");

    struct Case {
        std::string connectData;
        std::string expected;
    };
    // A missing service name and a missing SID are refused with different error numbers in the
    // refusal text.
    const Case cases[] = {
        {"(DESCRIPTION=(CONNECT_DATA=(SERVICE_NAME=NOSUCH)))", "(ERR=12514)"},
        {"(DESCRIPTION=(CONNECT_DATA=(SID=NOSUCH)))", "(ERR=12505)"},
    };
    for (const auto& c : cases) {
        const int fd = Connect(server.host(), server.port());
        ASSERT_GE(fd, 0);
        const std::string packet = ConnectPacket(c.connectData);
        ASSERT_EQ(write(fd, packet.data(), packet.size()), static_cast<ssize_t>(packet.size()));
        // A fresh connection per case, since the listener closes each one after refusing.
        const std::string reply = ReadAll(fd);
        close(fd);
        // More than the 8-byte header is needed for an error text to exist; on failure the text
        // after the header is printed.
        ASSERT_GT(reply.size(), 8u);
        EXPECT_EQ(reply[4], 4) << "REFUSE packet type";
        EXPECT_NE(reply.find(c.expected), std::string::npos) << reply.substr(8);
    }
}

TEST(OracleTestServer, StopClosesThePortAndRemovesTheData) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    // Each user is given as name/password; the data folder then holds one file per user, named in
    // upper case.
    bmtest::OracleTestServer::Options options;
    options.users = {"scott/tiger", "hr/hr"};
    options.extraArgs = {"--compress-rows"};
    bmtest::OracleTestServer server(options);
    const auto data = server.dataDir();
    const int port = server.port();
    EXPECT_TRUE(std::filesystem::exists(data / "SCOTT.db"));
    EXPECT_TRUE(std::filesystem::exists(data / "HR.db"));
    // After stop the data folder is gone and the same port refuses a connection.
    server.stop();
    EXPECT_FALSE(std::filesystem::exists(data));
    EXPECT_LT(Connect("127.0.0.1", port), 0);
}

TEST(OracleTestServer, ServesAGivenDataFolderAndKeepsIt) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    bmtest::TempDir dir;
    bmtest::OracleTestServer::Options options;
    options.dataDir = dir.path();
    {
        // The inner scope ends the first server before the checks, showing that a folder passed in
        // is kept and can serve a second server.
        bmtest::OracleTestServer first(options);
        EXPECT_EQ(first.dataDir(), dir.path());
    }
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "catalog.db"));
    bmtest::OracleTestServer second(options);
    EXPECT_GT(second.port(), 0);
}

TEST(OracleTestServer, RedirectFormsCarryTheAddressAndTheConnectData) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    const std::string connectData = "(DESCRIPTION=(CONNECT_DATA=(SERVICE_NAME=ORCLPDB1)))";
    struct Case {
        std::string form;
        bool inlineText;
        int flags;
        bool withConnectData;
    };
    // Forms with connect data set flag 0x02 and carry a NUL byte plus the connect data after the
    // address; inline forms put the text in the REDIRECT packet, the others send it in a separate
    // DATA packet.
    const Case cases[] = {
        {"data", false, 0x02, true},
        {"inline", true, 0x02, true},
        {"address", false, 0, false},
        {"address-inline", true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        bmtest::OracleTestServer::Options options;
        options.extraArgs = {"--redirect", c.form};
        bmtest::OracleTestServer server(options);
        const int fd = Connect(server.host(), server.port());
        ASSERT_GE(fd, 0);
        const std::string packet = ConnectPacket(connectData);
        ASSERT_EQ(write(fd, packet.data(), packet.size()), static_cast<ssize_t>(packet.size()));
        // Reading exactly one packet matters here: the DATA packet of the non-inline forms must
        // still be there for the second read.
        const std::string redirect = ReadPacket(fd);
        ASSERT_GE(redirect.size(), 10u);
        EXPECT_EQ(redirect[4], 5) << "REDIRECT packet type";
        EXPECT_EQ(static_cast<unsigned char>(redirect[5]), c.flags);
        // Bytes 8 and 9 give the text's length big-endian; it is checked against the text wherever
        // it arrives.
        const size_t length = (static_cast<unsigned char>(redirect[8]) << 8) | static_cast<unsigned char>(redirect[9]);
        std::string text;
        if (c.inlineText) {
            text = redirect.substr(10);
        } else {
            // Without inline text the REDIRECT is only the header plus the two length bytes.
            EXPECT_EQ(redirect.size(), 10u) << "the text follows in a DATA packet";
            const std::string data = ReadPacket(fd);
            ASSERT_GE(data.size(), 10u);
            EXPECT_EQ(data[4], 6) << "DATA packet type";
            text = data.substr(10);
        }
        close(fd);
        EXPECT_EQ(text.size(), length);
        const std::string address =
            "(ADDRESS=(PROTOCOL=TCP)(HOST=127.0.0.1)(PORT=" + std::to_string(server.port()) + "))";
        // The connect data sent back gains INSTANCE_NAME=ORCL ahead of the service name.
        if (c.withConnectData)
            EXPECT_EQ(text, address + std::string(1, '\0') +
                                "(DESCRIPTION=(CONNECT_DATA=(INSTANCE_NAME=ORCL)(SERVICE_NAME=ORCLPDB1)))");
        else EXPECT_EQ(text, address);
    }
}

TEST(OracleTestServer, ResendAsksForTheConnectAgainThenAccepts) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    bmtest::OracleTestServer::Options options;
    // With 2, the same CONNECT is sent three times; the first two are answered RESEND, the third
    // ACCEPT.
    options.extraArgs = {"--resend", "2"};
    bmtest::OracleTestServer server(options);
    const int fd = Connect(server.host(), server.port());
    ASSERT_GE(fd, 0);
    const std::string packet = ConnectPacket("(DESCRIPTION=(CONNECT_DATA=(SERVICE_NAME=ORCLPDB1)))");
    std::string types;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(write(fd, packet.data(), packet.size()), static_cast<ssize_t>(packet.size()));
        const std::string reply = ReadPacket(fd);
        ASSERT_GE(reply.size(), 8u);
        // Types are joined into one string so a single compare shows the whole order.
        types += std::to_string(static_cast<int>(reply[4])) + " ";
    }
    close(fd);
    EXPECT_EQ(types, "11 11 2 ") << "RESEND, RESEND, ACCEPT";
}
