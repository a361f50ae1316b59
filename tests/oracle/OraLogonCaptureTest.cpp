// Our client's connect, negotiation and authentication requests compared
// with node-oracledb 6.10's for the same logon against the same test server
// (golden file data/node_logon.txt, made with capture_node.js and
// extract_requests.py --logon). Masked are only the values that are random
// or local to a run: the server's port, program, host, OS user, process id,
// connection id, driver name and version, session key, speedy key and
// encrypted password, the time zone, and the lengths that follow from them.
#include "OraTestServer.h"

#include "oracle/UOraConnection.h"
#include "oracle/UOraEncoding.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

using namespace ora;

namespace {

std::vector<std::string> NodeLogon() { return oratest::ReadHexLines("tests/oracle/data/node_logon.txt"); }

// The CONNECT body with the connect data's local values masked.
std::string NormalisedConnect(std::string body) {
    std::string data = body.substr(66);
    body = body.substr(0, 66);
    body[16] = body[17] = '*';  // connect data length
    static const std::regex local(R"(\((PORT|PROGRAM|HOST|USER|CONNECTION_ID)=[^)]*\))");
    data = std::regex_replace(data, local, "($1=*)");
    // Both spellings of the protocol name are the same to a listener.
    data = std::regex_replace(data, std::regex("PROTOCOL=tcp"), "PROTOCOL=TCP");
    return HexUpper(body) + " " + data;
}

// An authentication request as text: its fixed fields, then each key with
// its flags and (unless masked) its value.
std::string NormalisedAuth(const std::string& r) {
    static const std::set<std::string> masked = {
        "AUTH_PROGRAM_NM",       "AUTH_MACHINE",           "AUTH_PID",      "AUTH_SID",
        "AUTH_SESSKEY",          "AUTH_PBKDF2_SPEEDY_KEY", "AUTH_PASSWORD", "SESSION_CLIENT_DRIVER_NAME",
        "SESSION_CLIENT_VERSION"};
    size_t pos = 0;
    auto u8 = [&]() -> uint64_t { return static_cast<unsigned char>(r.at(pos++)); };
    auto ub = [&]() -> uint64_t {
        const uint64_t n = u8();
        uint64_t v = 0;
        for (uint64_t i = 0; i < n; ++i) v = v << 8 | u8();
        return v;
    };
    auto bytes = [&]() -> std::string {
        const uint64_t n = u8();
        std::string s = r.substr(pos, n);
        pos += n;
        return s;
    };
    std::ostringstream out;
    out << "type " << u8() << " fn " << u8() << " seq " << u8();
    const uint64_t userPtr = u8(), userLen = ub(), mode = ub(), kvPtr = u8(), pairs = ub(), p1 = u8(), p2 = u8();
    out << " user " << userPtr << "/" << userLen << " mode " << mode << " kv " << kvPtr << "/" << pairs << " " << p1
        << " " << p2;
    if (userLen > 0) out << " " << bytes();
    for (uint64_t i = 0; i < pairs; ++i) {
        ub();
        const std::string key = bytes();
        std::string value;
        if (ub() > 0) value = bytes();
        const uint64_t flags = ub();
        if (masked.count(key)) value = "*";
        if (key == "AUTH_ALTER_SESSION") value = std::regex_replace(value, std::regex("'[^']*'"), "'*'");
        out << "\n  " << key << " [" << flags << "] " << value;
    }
    out << "\n  rest " << HexUpper(r.substr(pos));
    return out.str();
}

}  // namespace

TEST(OraCapture, LogonMatchesNodeOracledb) {
    oratest::TTestServer server;
    ORA_START_SERVER(server);
    const std::vector<std::string> node = NodeLogon();
    ASSERT_EQ(node.size(), 5u);  // CONNECT, protocol, data types, auth phase one and two
    std::string connect;
    std::vector<std::string> requests;
    bool inRequest = false;
    TOraConnection c;
    c.SetTrace([&](bool outgoing, const TPacket& p) {
        if (!outgoing) {
            inRequest = false;
            return;
        }
        if (p.Type == ptConnect && connect.empty()) connect = p.Body;
        if (p.Type != ptData || p.Body.size() < 2) return;
        if (!inRequest) requests.emplace_back();
        inRequest = true;
        requests.back() += p.Body.substr(2);
    });
    TConnectOptions o;
    o.ConnectString = server.HostPort() + "/ORCLPDB1";
    o.User = "scott";
    o.Password = "tiger";
    c.Connect(o);
    c.Close();
    // Connect data too long for the CONNECT packet (a long host name) came
    // in the DATA packet after it.
    if (connect.size() <= 66 && !requests.empty()) {
        connect += requests.front();
        requests.erase(requests.begin());
    }
    ASSERT_GE(requests.size(), 4u);

    EXPECT_EQ(NormalisedConnect(connect), NormalisedConnect(node[0]));
    // Protocol: the driver's name is its own.
    auto protocol = [](const std::string& r) { return r.substr(0, 3) + "*" + r.substr(r.size() - 1); };
    EXPECT_EQ(HexUpper(protocol(requests[0])), HexUpper(protocol(node[1])));
    EXPECT_EQ(HexUpper(requests[1]), HexUpper(node[2])) << "data types and capabilities";
    EXPECT_EQ(NormalisedAuth(requests[2]), NormalisedAuth(node[3]));
    EXPECT_EQ(NormalisedAuth(requests[3]), NormalisedAuth(node[4]));
}
