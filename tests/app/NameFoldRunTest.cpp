// The program (command line) runs tables-to-tables sessions into the Oracle
// test server with table creation, from a dBase III table whose field names
// are lower case or hold characters that cleaning removes or replaces: the
// table and its columns are created as ordinary upper-case identifiers, every
// value lands in the column its field became, and a table created earlier in
// lower case (quoted) is still found and filled, under a pair that names it in
// either letter case, without a second table appearing.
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

namespace fs = std::filesystem;

namespace {

// python3-dbf writes the table with placeholder field names; the names are
// then written into the field descriptors as a DBF file may hold them.
const char* const KontaktyScript = R"(
import datetime, dbf, sys
path = sys.argv[1] + '/kontakty.dbf'
t = dbf.Table(path, 'f0 C(30); f1 C(20); f2 N(10,2); f3 C(5); f4 C(5); f5 N(5,0); f6 C(5); f7 D',
              dbf_type='db3', codepage='cp1251')
t.open(dbf.READ_WRITE)
t.append(('Иванов Иван', 'Москва', 12.5, 'ab', 'cd', 1, 'x', datetime.date(2020, 1, 2)))
t.append(('Петрова', 'Тверь', -0.25, 'ef', '', 2, 'yz', datetime.date(1999, 12, 31)))
t.append(('Сидоров', '', 1234567.89, '', 'gh', 3, '', None))
t.close()
b = bytearray(open(path, 'rb').read())
for i, n in enumerate([b'fio', b'gorod', b'summa(rub)', b'a-b', b'a b', b'nr#', b'$#', b'data']):
    b[32 + 32 * i:32 + 32 * i + 11] = n.ljust(11, b'\0')
open(path, 'wb').write(b)
)";

// The rows as written above, in the order of the created columns.
const std::vector<std::string> KontaktyRows = {
    "Иванов Иван|Москва|12.5|ab|cd|1|x|2020-01-02",
    "Петрова|Тверь|-0.25|ef||2|yz|1999-12-31",
    "Сидоров||1234567.89||gh|3||",
};

class NameFoldRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterOracleProvider(); }

    void SetUp() override {
        BM_REQUIRE_ORACLE_TEST_SERVER();
        if (std::system("/usr/bin/python3 -c 'import dbf' > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "python3-dbf is needed to write the DBF table";
        fs::create_directories(DbfDir());
        bmtest::WriteFile(Dir.file("kontakty.py"), KontaktyScript);
        const std::string cmd = "/usr/bin/python3 '" + Dir.file("kontakty.py") + "' '" + DbfDir() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        bmtest::OracleTestServer::Options o;
        o.dataDir = Dir.path() / "oradata";
        fs::create_directories(o.dataDir);
        Server = std::make_unique<bmtest::OracleTestServer>(o);
        Db = std::make_unique<TUniConnection>();
        bmtest::OpenOracle(*Db, *Server);
    }

    std::string DbfDir() const { return Dir.file("dbf"); }

    std::string Session(const std::string& maps, const std::string& fieldsMaps) {
        const std::string file = Dir.file("names.ula");
        bmtest::WriteFile(file, bmtest::TableSetSessionText(DbfDir(), *Server, "kontakty", maps, fieldsMaps, 0));
        return file;
    }

    int Run(const std::string& session) {
        fs::remove(Dir.file("run.log"));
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

TEST_F(NameFoldRun, FieldsWhoseNamesAreCleanedLandInTheirColumns) {
    ASSERT_EQ(Run(Session("-1;kontakty;To Be Created", "")), 0) << Log();
    EXPECT_EQ(Rows("select TABLE_NAME from USER_TABLES"), std::vector<std::string>{"KONTAKTY"});
    // Lower case folds to upper case; "(", ")", "#" and "$" go; "-" and the
    // blank become "_"; a repeat is made unique and an empty name gets one.
    EXPECT_EQ(Rows("select COLUMN_NAME from USER_TAB_COLUMNS where TABLE_NAME = 'KONTAKTY' order by COLUMN_ID"),
              (std::vector<std::string>{"FIO", "GOROD", "SUMMARUB", "A_B", "A_B_1", "NR", "FIELD_6", "DATA"}));
    // Plain statements reach every column without quotes.
    EXPECT_EQ(Rows("select fio, gorod, summarub, a_b, a_b_1, nr, field_6, to_char(data, 'YYYY-MM-DD') "
                   "from kontakty order by nr"),
              KontaktyRows)
        << Log();
    EXPECT_EQ(Log().find("Error"), std::string::npos) << Log();
}

TEST_F(NameFoldRun, ALowerCaseTableOfAnEarlierRunIsStillFilled) {
    bmtest::ExecSql(*Db, "create table \"kontakty\" (FIO NVARCHAR2(40), SUMMA NUMBER(12,2), NR NUMBER(5))");
    // The field map a session saved for that table: fio, summa(rub) and nr#.
    const std::string fields = "kontakty=-1;fio;FIO;;0|0;gorod;;;0|-1;summa(rub);SUMMA;;0|0;a-b;;;0|0;a b;;;0|"
                               "-1;nr#;NR;;0|0;$#;;;0|0;data;;;0";
    for (const char* dest : {"To Be Created", "KONTAKTY", "kontakty", "Kontakty"}) {
        ASSERT_EQ(Run(Session(std::string("-1;kontakty;") + dest, fields)), 0) << dest << "\n" << Log();
        EXPECT_EQ(Log().find("Error"), std::string::npos) << dest << "\n" << Log();
    }
    EXPECT_EQ(Rows("select TABLE_NAME from USER_TABLES"), std::vector<std::string>{"kontakty"});
    EXPECT_EQ(Rows("select NR, count(*), min(FIO), min(SUMMA) from \"kontakty\" group by NR order by NR"),
              (std::vector<std::string>{"1|4|Иванов Иван|12.5", "2|4|Петрова|-0.25", "3|4|Сидоров|1234567.89"}));
}
