// DBF tables with index tags converted by the program (command line) into
// the Oracle test server with table creation: the created tables get one
// index per tagged column, unique only for a Visual FoxPro candidate tag;
// an xBase UNIQUE tag (which keeps the first record of each key and does not
// make the values unique) gives a plain index; no table gets a primary key;
// a tag on an expression is reported in the log and skipped. The window's
// conversion runs the same session code, so this covers both.
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "oracle/UOraProvider.h"
#include "support/OracleTestDb.h"
#include "support/OracleTestServer.h"
#include "support/TableSetSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string Samples(const std::string& rel) { return bmtest::SharedDir() + "/dbf-samples/files/" + rel; }

// Sets the xBase UNIQUE bit in the options byte of every tag header of a
// CDX file whose key expression is `expression` (the expression text sits
// 512 bytes into its 1024-byte header).
int MarkTagsUnique(const std::string& cdx, const std::string& expression) {
    std::string bytes = bmtest::ReadFile(cdx);
    int marked = 0;
    for (size_t p = bytes.find(expression); p != std::string::npos; p = bytes.find(expression, p + 1)) {
        if (p < 512 || (p - 512) % 512 != 0) continue;
        bytes[p - 512 + 14] = char(bytes[p - 512 + 14] | 0x01);
        ++marked;
    }
    bmtest::WriteFile(cdx, bytes);
    return marked;
}

class TagKeysRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterOracleProvider(); }

    void SetUp() override {
        BM_REQUIRE_ORACLE_TEST_SERVER();
        BM_REQUIRE_SHARED();
        fs::create_directories(DbfDir());
        const std::string xsource = Samples("albfernandez+javadbf/src/test/resources/fixtures/foxpro-xsource");
        for (const char* f : {"payments.dbf", "payments.cdx", "employees.dbf", "employees.cdx", "employees.fpt"})
            fs::copy_file(xsource + "/" + f, DbfDir() + "/" + f);
        const std::string memo1 = Samples("iryndin+jdbf/src/test/resources/memo1");
        for (const char* f : {"texto.dbf", "TEXTO.CDX", "texto.fpt"})
            fs::copy_file(memo1 + "/" + f, DbfDir() + "/" + f);
        for (const auto& e : fs::directory_iterator(DbfDir()))
            fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
        // The small fixture: the PROJECTID tag made an xBase UNIQUE tag.
        ASSERT_GE(MarkTagsUnique(DbfDir() + "/payments.cdx", "projectid"), 1);
        bmtest::OracleTestServer::Options o;
        o.dataDir = Dir.path() / "oradata";
        fs::create_directories(o.dataDir);
        Server = std::make_unique<bmtest::OracleTestServer>(o);
        Db = std::make_unique<TUniConnection>();
        bmtest::OpenOracle(*Db, *Server);
    }

    std::string DbfDir() const { return Dir.file("dbf"); }

    std::string Session(const std::string& items, const std::string& maps) {
        const std::string file = Dir.file("tags.ula");
        bmtest::WriteFile(file, bmtest::TableSetSessionText(DbfDir(), *Server, items, maps, "", 50));
        return file;
    }

    int Run(const std::string& session) {
        const std::string cmd = "cd '" + Dir.path().string() + "' && timeout 300 '" + std::string(BM_PROGRAM) +
                                "' 'session=" + session + "' logfile=run.log > stdout.txt 2>&1";
        const int rc = std::system(cmd.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    std::vector<std::string> Rows(const std::string& sql) { return bmtest::QueryRows(*Db, sql, ""); }
    std::string Log() { return bmtest::ReadFile(Dir.file("run.log")); }

    bmtest::TempDir Dir;
    std::unique_ptr<bmtest::OracleTestServer> Server;
    std::unique_ptr<TUniConnection> Db;
};

}  // namespace

TEST_F(TagKeysRun, CreatedTablesGetTheIndexesOfTheirTags) {
    const std::string s = Session("payments,employees,texto",
                                  "-1;payments;To Be Created|-1;employees;To Be Created|-1;texto;To Be Created");
    ASSERT_EQ(Run(s), 0) << Log() << bmtest::ReadFile(Dir.file("stdout.txt"));
    auto indexes = [&](const std::string& table) {
        return Rows("select c.COLUMN_NAME, i.UNIQUENESS from USER_IND_COLUMNS c, USER_INDEXES i where "
                    "c.INDEX_NAME = i.INDEX_NAME and c.TABLE_NAME = i.TABLE_NAME and i.TABLE_NAME = '" +
                    table + "' order by c.COLUMN_NAME");
    };
    // payments: PRIMARYKEY is a candidate tag on PAYMENTID; PROJECTID is an
    // xBase UNIQUE tag here; PAYMENTMET names a field the table lacks.
    EXPECT_EQ(indexes("PAYMENTS"), (std::vector<std::string>{"PAYMENTID|UNIQUE", "PROJECTID|NONUNIQUE"})) << Log();
    EXPECT_EQ(indexes("EMPLOYEES"), (std::vector<std::string>{"EMAILNAME|NONUNIQUE", "EMPLOYEEID|UNIQUE",
                                                              "LASTNAME|NONUNIQUE", "POSTALCODE|NONUNIQUE"}))
        << Log();
    // texto's only tag is on an expression: reported, and no index made.
    EXPECT_TRUE(indexes("TEXTO").empty());
    EXPECT_NE(Log().find("is not listed: its key is not a single column"), std::string::npos) << Log();
    // Nothing became a primary key.
    EXPECT_EQ(Rows("select count(*) from USER_CONSTRAINTS where CONSTRAINT_TYPE = 'P' and TABLE_NAME in "
                   "('PAYMENTS', 'EMPLOYEES', 'TEXTO')"),
              std::vector<std::string>{"0"});
    // The rows arrived, and the unique index holds them.
    EXPECT_EQ(Rows("select count(*) from PAYMENTS"), std::vector<std::string>{"5"});
    EXPECT_EQ(Rows("select count(*) from EMPLOYEES"), std::vector<std::string>{"5"});
    EXPECT_EQ(Rows("select PAYMENTID from PAYMENTS order by PAYMENTID"),
              (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}
