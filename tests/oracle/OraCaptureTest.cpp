// Our client's request bytes compared message by message with node-oracledb's
// for the same scenario against the same test server (golden file
// data/node_requests.txt, made with capture_node.js and extract_requests.py).
// Compared: execute calls (DDL, query, DML with binds, array DML with batch
// errors and row counts, a LONG bind of 40,000 characters), commit and
// rollback. Sequence numbers, cursor ids and close-cursor piggybacks are
// masked, node's own statement after logon is skipped; everything else must
// be identical.
#include "OraTestServer.h"

#include "oracle/UOraConnection.h"
#include "oracle/UOraEncoding.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace ora;

namespace {

std::vector<std::string> NodeRequests() { return oratest::ReadHexLines("tests/oracle/data/node_requests.txt"); }

TBindColumn Number(std::vector<std::optional<std::string>> texts) {
    TBindColumn b;
    b.OraType = otNumber;
    b.CsForm = 0;
    b.BufferSize = 22;
    for (auto& t : texts) b.Values.push_back(t ? std::optional<std::string>(EncodeNumber(*t)) : std::nullopt);
    return b;
}

TBindColumn Text(std::vector<std::optional<std::string>> values, uint32_t size) {
    TBindColumn b;
    b.OraType = otVarchar;
    b.CsForm = 1;
    b.BufferSize = size;
    b.Values = std::move(values);
    return b;
}

// Runs the scenario of capture_node.js and returns our requests.
std::vector<std::string> OurRequests(oratest::TTestServer& server) {
    std::vector<std::string> requests;
    bool inRequest = false;
    TOraConnection c;
    c.SetTrace([&](bool outgoing, const TPacket& p) {
        if (!outgoing) {
            inRequest = false;
            return;
        }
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
    {
        TOraStatement q(c, "select 1 as a, 'x' as b from dual");
        q.Execute({}, 2, false);
    }
    {
        TOraStatement s(c, "create table cap (id number(10), name varchar2(40), born date, note clob)");
        s.Execute({}, 2, false);
    }
    {
        // one statement for both: node's statement cache reuses the cursor
        TOraStatement s(c, "insert into cap (id, name) values (:id, :name)");
        s.Execute({Number({"7"}), Text({"seven"}, 5)}, 2, false);
        s.Execute({Number({"1", "2", "3"}), Text({"a", "bb", "ccc"}, 3)}, 2, false, true, true);
    }
    {
        TOraStatement s(c, "insert into cap (id, note) values (:id, :note)");
        TBindColumn note = Text({std::string(40000, 'z')}, 40000);
        note.IsLong = true;
        s.Execute({Number({"9"}), note}, 2, false);
    }
    c.Commit();
    {
        TOraStatement s(c, "delete from cap where id = :id");
        s.Execute({Number({"9"})}, 2, false);
    }
    c.Rollback();
    c.Close();
    return requests;
}

// Drops a leading close-cursor piggyback and masks the sequence byte.
std::string Normalised(std::string r) {
    if (r.size() > 3 && r[0] == 17 && static_cast<unsigned char>(r[1]) == 105) {
        // 17 105 seq 01 ub4 count, ub4 ids
        size_t pos = 4;
        auto ub = [&]() -> uint64_t {
            const uint8_t n = static_cast<uint8_t>(r[pos++]);
            uint64_t v = 0;
            for (int i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(r[pos++]);
            return v;
        };
        const uint64_t count = ub();
        for (uint64_t i = 0; i < count; ++i) ub();
        r = r.substr(pos);
    }
    if (r.size() > 2 && r[0] == 3) r[2] = 0;
    // Cursor ids are the server's numbering (node runs a statement of its own first).
    if (r.size() > 4 && r[0] == 3 && (r[1] == 0x5E || r[1] == 0x05)) {
        size_t pos = 3;
        if (r[1] == 0x5E) pos += 1 + static_cast<uint8_t>(r[pos]);  // options
        const size_t len = 1 + static_cast<uint8_t>(r[pos]);
        r = r.substr(0, pos) + std::string(1, '\0') + r.substr(pos + len);
    }
    return r;
}

std::string FirstDifference(const std::string& ours, const std::string& theirs) {
    size_t i = 0;
    while (i < ours.size() && i < theirs.size() && ours[i] == theirs[i]) ++i;
    if (i == ours.size() && i == theirs.size()) return {};
    auto around = [&](const std::string& s) { return HexUpper(s.substr(i > 8 ? i - 8 : 0, 24)); };
    return "first difference at byte " + std::to_string(i) + " (sizes " + std::to_string(ours.size()) + " / " +
           std::to_string(theirs.size()) + "): ours ..." + around(ours) + " node ..." + around(theirs);
}

}  // namespace

TEST(OraCapture, RequestsMatchNodeOracledb) {
    oratest::TTestServer server;
    ORA_START_SERVER(server);
    const std::vector<std::string> node = NodeRequests();
    ASSERT_FALSE(node.empty());
    const std::vector<std::string> ours = OurRequests(server);
    if (const char* dump = std::getenv("BM_ORACLE_DUMP_REQUESTS")) {
        std::ofstream f(dump);
        for (const auto& r : ours) f << HexUpper(r) << "\n";
    }
    // Calls after logon, in order: the function codes we compare.
    auto calls = [](const std::vector<std::string>& rs, size_t skipAfterLogon) {
        std::vector<std::string> out;
        size_t logons = 0;
        for (const auto& r0 : rs) {
            const std::string r = Normalised(r0);
            if (r.size() < 2 || r[0] != 3) continue;
            const uint8_t fn = static_cast<uint8_t>(r[1]);
            if (fn == 0x73) {
                ++logons;
                continue;
            }
            if (logons == 0 || fn == 0x76) continue;
            out.push_back(r);
        }
        out.erase(out.begin(), out.begin() + static_cast<long>(std::min(skipAfterLogon, out.size())));
        return out;
    };
    // node runs one statement of its own after logon (execute + fetch).
    const auto theirs = calls(node, 2);
    const auto mine = calls(ours, 0);
    ASSERT_EQ(mine.size(), theirs.size());
    for (size_t i = 0; i < mine.size(); ++i) EXPECT_EQ(FirstDifference(mine[i], theirs[i]), "") << "call " << i;
}
