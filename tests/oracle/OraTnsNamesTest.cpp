// tnsnames.ora alias lists and lookups, descriptor parsing and the server
// texts a user types.
#include "oracle/UOraTnsNames.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace ora;

namespace {
const char* const Sample = R"(# sample file
ORCL.WORLD =
  (DESCRIPTION =
    (ADDRESS_LIST = (ADDRESS = (PROTOCOL = TCP)(HOST = dbhost)(PORT = 1521)))
    (CONNECT_DATA = (SERVICE_NAME = orcl.example.com))
  )
   # LOST = (DESCRIPTION=(ADDRESS=(HOST=x)(PORT=1))(CONNECT_DATA=(SID=y)))
SALES-DB.EXAMPLE=(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=10.0.0.7)(PORT=1522))(CONNECT_DATA=(SID=SALES)))
secure = (DESCRIPTION=
  (ADDRESS=(PROTOCOL=tcps)(HOST=db.example.com)(PORT=2484))
  (ADDRESS=(PROTOCOL=tcp)(HOST=backup.example.com)(PORT=1521))
  (CONNECT_DATA=(SERVICE_NAME=sec)(SERVER=dedicated))
  (SECURITY=(SSL_SERVER_DN_MATCH=no)))
DB2 = (DESCRIPTION=(ADDRESS=(HOST=h2)(PORT=1))(CONNECT_DATA=(SERVICE_NAME="quoted svc")))
)";
}

TEST(OraTnsNames, AliasList) {
    EXPECT_EQ(ParseTnsAliases(Sample), (std::vector<std::string>{"ORCL", "SALES-DB.EXAMPLE", "secure", "DB2"}));
    EXPECT_TRUE(ParseTnsAliases("").empty());
    EXPECT_EQ(ParseTnsAliases("A.B.WORLD=(x=1)\r\nC=(y=2)"), (std::vector<std::string>{"A.B", "C"}));
}

TEST(OraTnsNames, LookupAndParse) {
    struct TCase {
        const char* Alias;
        const char* Host;
        int Port;
        const char* Service;
        const char* Sid;
        const char* Protocol;
    };
    const TCase cases[] = {
        {"orcl", "dbhost", 1521, "orcl.example.com", "", "tcp"},
        {"ORCL.world", "dbhost", 1521, "orcl.example.com", "", "tcp"},
        {"sales-db.example", "10.0.0.7", 1522, "", "SALES", "tcp"},
        {"SECURE", "db.example.com", 2484, "sec", "", "tcps"},
        {"db2", "h2", 1, "quoted svc", "", "tcp"},
    };
    for (const TCase& c : cases) {
        const std::string d = FindTnsDescriptor(Sample, c.Alias);
        ASSERT_FALSE(d.empty()) << c.Alias;
        const TOraConnectTarget t = ParseDescriptor(d);
        EXPECT_EQ(t.Addresses[0].Host, c.Host) << c.Alias;
        EXPECT_EQ(t.Addresses[0].Port, c.Port) << c.Alias;
        EXPECT_EQ(t.Addresses[0].Protocol, c.Protocol) << c.Alias;
        EXPECT_EQ(t.ServiceName, c.Service) << c.Alias;
        EXPECT_EQ(t.Sid, c.Sid) << c.Alias;
    }
    const TOraConnectTarget sec = ParseDescriptor(FindTnsDescriptor(Sample, "secure"));
    EXPECT_EQ(sec.Addresses.size(), 2u);
    EXPECT_FALSE(sec.DnMatch);
    EXPECT_EQ(sec.Server, "dedicated");
    EXPECT_TRUE(FindTnsDescriptor(Sample, "LOST").empty());
    EXPECT_TRUE(FindTnsDescriptor(Sample, "nosuch").empty());
}

TEST(OraTnsNames, ServerTexts) {
    struct TCase {
        const char* Text;
        const char* Host;
        int Port;
        const char* Service;
        const char* Sid;
        const char* Protocol;
    };
    const TCase cases[] = {
        {"dbhost:1521:ORCL", "dbhost", 1521, "", "ORCL", "tcp"},
        {"dbhost:1600/pdb1.example", "dbhost", 1600, "pdb1.example", "", "tcp"},
        {"dbhost/pdb1", "dbhost", 1521, "pdb1", "", "tcp"},
        {"//dbhost:1522/svc", "dbhost", 1522, "svc", "", "tcp"},
        {"tcps://dbhost/svc", "dbhost", 2484, "svc", "", "tcps"},
        {"tcps://dbhost:3000/svc?ssl_server_dn_match=yes", "dbhost", 3000, "svc", "", "tcps"},
        {"(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=h)(PORT=9))(CONNECT_DATA=(SID=S)))", "h", 9, "", "S", "tcp"},
    };
    for (const TCase& c : cases) {
        const TOraConnectTarget t = ResolveConnectString(c.Text);
        ASSERT_EQ(t.Addresses.size(), 1u) << c.Text;
        EXPECT_EQ(t.Addresses[0].Host, c.Host) << c.Text;
        EXPECT_EQ(t.Addresses[0].Port, c.Port) << c.Text;
        EXPECT_EQ(t.Addresses[0].Protocol, c.Protocol) << c.Text;
        EXPECT_EQ(t.ServiceName, c.Service) << c.Text;
        EXPECT_EQ(t.Sid, c.Sid) << c.Text;
    }
    for (const char* bad : {"host:notaport:X", "host:1521", ":1521:X"})
        EXPECT_THROW(ResolveConnectString(bad), std::runtime_error) << bad;
}

TEST(OraTnsNames, AliasesResolveThroughTnsAdmin) {
    bmtest::TempDir dir;
    bmtest::WriteFile(dir.file("tnsnames.ora"), Sample);
    const char* old = std::getenv("TNS_ADMIN");
    const std::string saved = old ? old : "";
    setenv("TNS_ADMIN", dir.path().c_str(), 1);
    EXPECT_EQ(DefaultTnsNamesFile(), dir.file("tnsnames.ora"));
    EXPECT_EQ(DefaultTnsAliases(), (std::vector<std::string>{"ORCL", "SALES-DB.EXAMPLE", "secure", "DB2"}));
    const TOraConnectTarget t = ResolveConnectString("sales-db.example");
    EXPECT_EQ(t.Sid, "SALES");
    try {
        ResolveConnectString("nosuch");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("ORA-12154", 0), 0u) << e.what();
    }
    if (old) setenv("TNS_ADMIN", saved.c_str(), 1);
    else unsetenv("TNS_ADMIN");
}

TEST(OraTnsNames, OracleHomeFallbacks) {
    bmtest::TempDir home;
    std::filesystem::create_directories(home.path() / "net80" / "admin");
    bmtest::WriteFile((home.path() / "net80" / "admin" / "tnsnames.ora").string(),
                      "OLD=(DESCRIPTION=(ADDRESS=(HOST=h)(PORT=1))(CONNECT_DATA=(SID=S)))");
    const char* oldAdmin = std::getenv("TNS_ADMIN");
    const char* oldHome = std::getenv("ORACLE_HOME");
    const std::string savedAdmin = oldAdmin ? oldAdmin : "", savedHome = oldHome ? oldHome : "";
    unsetenv("TNS_ADMIN");
    setenv("ORACLE_HOME", home.path().c_str(), 1);
    EXPECT_EQ(DefaultTnsAliases(), (std::vector<std::string>{"OLD"}));
    std::filesystem::create_directories(home.path() / "network" / "admin");
    bmtest::WriteFile((home.path() / "network" / "admin" / "tnsnames.ora").string(),
                      "NEW=(DESCRIPTION=(ADDRESS=(HOST=h)(PORT=1))(CONNECT_DATA=(SID=S)))");
    EXPECT_EQ(DefaultTnsAliases(), (std::vector<std::string>{"NEW"}));
    unsetenv("ORACLE_HOME");
    EXPECT_TRUE(DefaultTnsAliases().empty());
    if (oldAdmin) setenv("TNS_ADMIN", savedAdmin.c_str(), 1);
    if (oldHome) setenv("ORACLE_HOME", savedHome.c_str(), 1);
}
