// The test-server helper: it starts a listening server on a free port, the
// listener answers a connect for an unknown service with Oracle's refusal,
// and stopping it closes the port and removes the data folder.
#include "support/OracleTestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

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
    std::string p(74, '\0');
    auto put16 = [&p](size_t at, unsigned v) {
        p[at] = static_cast<char>(v >> 8);
        p[at + 1] = static_cast<char>(v & 0xFF);
    };
    put16(0, static_cast<unsigned>(74 + text.size()));
    p[4] = 1;
    put16(8, 318);
    put16(10, 300);
    put16(14, 8192);
    put16(16, 65535);
    put16(22, 1);
    put16(24, static_cast<unsigned>(text.size()));
    put16(26, 74);
    return p + text;
}

std::string ReadAll(int fd) {
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
}

}  // namespace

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
    const Case cases[] = {
        {"(DESCRIPTION=(CONNECT_DATA=(SERVICE_NAME=NOSUCH)))", "(ERR=12514)"},
        {"(DESCRIPTION=(CONNECT_DATA=(SID=NOSUCH)))", "(ERR=12505)"},
    };
    for (const auto& c : cases) {
        const int fd = Connect(server.host(), server.port());
        ASSERT_GE(fd, 0);
        const std::string packet = ConnectPacket(c.connectData);
        ASSERT_EQ(write(fd, packet.data(), packet.size()), static_cast<ssize_t>(packet.size()));
        const std::string reply = ReadAll(fd);
        close(fd);
        ASSERT_GT(reply.size(), 8u);
        EXPECT_EQ(reply[4], 4) << "REFUSE packet type";
        EXPECT_NE(reply.find(c.expected), std::string::npos) << reply.substr(8);
    }
}

TEST(OracleTestServer, StopClosesThePortAndRemovesTheData) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    bmtest::OracleTestServer::Options options;
    options.users = {"scott/tiger", "hr/hr"};
    options.extraArgs = {"--compress-rows"};
    bmtest::OracleTestServer server(options);
    const auto data = server.dataDir();
    const int port = server.port();
    EXPECT_TRUE(std::filesystem::exists(data / "SCOTT.db"));
    EXPECT_TRUE(std::filesystem::exists(data / "HR.db"));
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
        bmtest::OracleTestServer first(options);
        EXPECT_EQ(first.dataDir(), dir.path());
    }
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "catalog.db"));
    bmtest::OracleTestServer second(options);
    EXPECT_GT(second.port(), 0);
}
