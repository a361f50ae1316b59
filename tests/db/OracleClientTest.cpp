// TNS aliases from tnsnames.ora found through TNS_ADMIN or ORACLE_HOME.
#include "db/UOracleClient.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Tests reading TNS alias names. ParseTnsNames takes the text of a tnsnames.ora file, and
// GetOCIAliases finds that file through TNS_ADMIN first, then ORACLE_HOME/network/admin.
// IsSqlLoaderInstalled looks for sqlldr under ORACLE_HOME/bin, and TEnvGuard clears both variables
// before and after the test.
const char* kTnsNames = R"(# comment line = (x)
ORCL.WORLD =
  (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = db1)(PORT = 1521))
    (CONNECT_DATA = (SERVICE_NAME = orcl)))
   # indented comment = ignored
SALES-DB.EXAMPLE=(DESCRIPTION=(ADDRESS=(HOST=db2)(PORT=1522))(CONNECT_DATA=(SID=S1)))
XE2 = (DESCRIPTION = (ADDRESS = (HOST = localhost)(PORT = 1521)))
)";

struct TEnvGuard {
    TEnvGuard() {
        unsetenv("TNS_ADMIN");
        unsetenv("ORACLE_HOME");
    }
    ~TEnvGuard() {
        unsetenv("TNS_ADMIN");
        unsetenv("ORACLE_HOME");
    }
};

TEST(OracleClient, AliasesInFileOrderWithoutWorldDomain) {
    // Comment lines, indented or not, and entry bodies are skipped; a .WORLD suffix is dropped,
    // but other domains stay, as in SALES-DB.EXAMPLE.
    EXPECT_EQ(ParseTnsNames(kTnsNames), (std::vector<std::string>{"ORCL", "SALES-DB.EXAMPLE", "XE2"}));
    EXPECT_TRUE(ParseTnsNames("").empty());
}

TEST(OracleClient, FileFromTnsAdminThenFromTheHome) {
    TEnvGuard guard;
    bmtest::TempDir dir;
    std::vector<std::string> list{"untouched"};
    // With neither variable set, the list keeps its old contents and no loader is found.
    GetOCIAliases(list);
    EXPECT_EQ(list, std::vector<std::string>{"untouched"});
    EXPECT_FALSE(IsSqlLoaderInstalled());

    fs::create_directories(dir.path() / "home/network/admin");
    bmtest::WriteFile((dir.path() / "home/network/admin/tnsnames.ora").string(), "HOMEALIAS = (x)\n");
    setenv("ORACLE_HOME", (dir.path() / "home").c_str(), 1);
    GetOCIAliases(list);
    EXPECT_EQ(list, std::vector<std::string>{"HOMEALIAS"});

    fs::create_directories(dir.path() / "admin");
    bmtest::WriteFile((dir.path() / "admin/tnsnames.ora").string(), kTnsNames);
    // With both variables set, the TNS_ADMIN file wins: its three aliases, not HOMEALIAS.
    setenv("TNS_ADMIN", (dir.path() / "admin").c_str(), 1);
    GetOCIAliases(list);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(GetTnsNamesFile(), (dir.path() / "admin/tnsnames.ora").string());

    fs::create_directories(dir.path() / "home/bin");
    // An empty file named sqlldr is enough to count as installed.
    bmtest::WriteFile((dir.path() / "home/bin/sqlldr").string(), "");
    EXPECT_TRUE(IsSqlLoaderInstalled());

    setenv("TNS_ADMIN", (dir.path() / "nowhere").c_str(), 1);
    unsetenv("ORACLE_HOME");
    GetOCIAliases(list);
    EXPECT_TRUE(list.empty());  // a client is named but has no file: no aliases
}

}  // namespace
