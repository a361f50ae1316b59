// Tables as real-world writers leave them, each built byte by byte, run
// through the program from the command line by a tables-to-tables session
// whose tables are "To Be Created" in the Oracle test server. Every case is
// checked in the created table and in the log: numbers arrive unrounded,
// dBase III memos end at their own end, stored dates stay dates, tables that
// declare no code page are read in the configured one, one unreadable value
// fails only its row, and one bad table fails only itself.
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "dbf/DBFRawTable.h"
#include "oracle/UOraProvider.h"
#include "support/OracleTestDb.h"
#include "support/OracleTestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The parent's environment, copied by Run into the child's with a few variables replaced.
extern char** environ;

namespace fs = std::filesystem;
using dbftest::L;
using dbftest::LE32;
using dbftest::R;
using dbftest::TRawTable;

namespace {

// Every line gets CR LF after it, the last one included.
std::string Crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

// The double's bit pattern is copied unchanged into a 64-bit integer and written little-endian by
// LE64, the 8 stored bytes of a 'B' field.
std::string LEDouble(double d) {
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return dbftest::LE64(bits);
}

// Each test gets a temporary folder holding the dbf folder and config/Brindlemoor, a fresh Oracle
// test server with its data under Dir/oradata, and an open connection Db used only to check what
// the program wrote.
class RealWorldRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterOracleProvider(); }

    void SetUp() override {
        BM_REQUIRE_ORACLE_TEST_SERVER();
        fs::create_directories(DbfDir());
        fs::create_directories(Dir.file("config/Brindlemoor"));
        bmtest::OracleTestServer::Options o;
        o.dataDir = Dir.path() / "oradata";
        fs::create_directories(o.dataDir);
        Server = std::make_unique<bmtest::OracleTestServer>(o);
        Db = std::make_unique<TUniConnection>();
        bmtest::OpenOracle(*Db, *Server);
    }

    std::string DbfDir() const { return Dir.file("dbf"); }
    void Put(const std::string& name, const std::string& bytes) { bmtest::WriteFile(DbfDir() + "/" + name, bytes); }

    // Runs the program with a tables-to-tables session over the listed
    // tables, every one "To Be Created"; config.ini lives in Dir/config.
    int RunTables(const std::vector<std::string>& tables, const std::vector<std::string>& sourceKeys = {}) {
        // Items are joined with commas and maps with '|': {"nums", "dbl"} gives
        // SelectedItems=nums,dbl and TableMaps=-1;nums;To Be Created|-1;dbl;To Be Created.
        std::string items, maps;
        for (const std::string& t : tables) {
            items += (items.empty() ? "" : ",") + t;
            maps += (maps.empty() ? "" : "|") + std::string("-1;") + t + ";To Be Created";
        }
        std::vector<std::string> lines = {"[Load]",
                                          "ConvertType=TableSetToTableSet",
                                          "SourceType=TableSet",
                                          "DestType=TableSet",
                                          "SourceStoreType=",
                                          "SourceSchema=",
                                          "ShowViews=0",
                                          "SelectedItems=" + items,
                                          "Columns=",
                                          "MapColumns=0",
                                          "SourceTable=",
                                          "SelectedFields=",
                                          "DestSchema=SCOTT",
                                          "LoadType=Append",
                                          "TableMaps=" + maps,
                                          "FieldsMaps=",
                                          "ErrorsToAllow=100",
                                          "[SourceDB]",
                                          "Database=" + DbfDir(),
                                          "DBFFormat=dfAuto"};
        // Extra keys go at the end of [SourceDB], before [TargetDB], so a key such as
        // CodePage=1251 belongs to the source logon.
        lines.insert(lines.end(), sourceKeys.begin(), sourceKeys.end());
        for (const std::string& l :
             {std::string("[TargetDB]"), std::string("Username=scott"), std::string("Password=tiger"),
              "Server=" + Server->host(), "Port=" + std::to_string(Server->port()), "Database=" + Server->service()})
            lines.push_back(l);
        const std::string session = Dir.file("run.ula");
        bmtest::WriteFile(session, Crlf(lines));
        // Removing the old log makes Log() show only this run.
        fs::remove(Dir.file("run.log"));
        return Run({"session=" + session, "logfile=run.log"});
    }

    // Spawns the program with the given arguments and returns its exit code, 128 plus the signal
    // number if it was killed, or -1 if it could not be started.
    int Run(const std::vector<std::string>& args) {
        std::vector<std::string> all{BM_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env;
        // Config and locale variables from the parent are dropped and set afresh below, so the run
        // depends only on Dir/config and on C.UTF-8, a locale that names no 8-bit code page.
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0 && std::strncmp(*e, "LC_ALL=", 7) != 0 &&
                std::strncmp(*e, "LC_CTYPE=", 9) != 0 && std::strncmp(*e, "LANG=", 5) != 0)
                env.push_back(*e);
        env.push_back("XDG_CONFIG_HOME=" + Dir.file("config"));
        env.push_back("LANG=C.UTF-8");
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The child's stdout and stderr go to files in Dir, not into the test output.
        posix_spawn_file_actions_addopen(&fa, 1, Dir.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, Dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string old = fs::current_path().string();
        // The child inherits the working directory at spawn time, so logfile=run.log lands in Dir;
        // the parent's directory is restored right after.
        fs::current_path(Dir.path());
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, BM_PROGRAM, &fa, nullptr, argv.data(), envp.data());
        fs::current_path(old);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Each row is one string with values joined by '|' and NULL shown as "<null>".
    std::vector<std::string> Rows(const std::string& sql) { return bmtest::QueryRows(*Db, sql, "<null>"); }
    std::vector<std::string> Columns(const std::string& table) {
        // Returns name|type|precision|scale per column in column order; the table name must be
        // given as stored, here upper case.
        return Rows("select COLUMN_NAME, DATA_TYPE, DATA_PRECISION, DATA_SCALE from ALL_TAB_COLUMNS where OWNER = "
                    "'SCOTT' and TABLE_NAME = '" +
                    table + "' order by COLUMN_ID");
    }
    std::string Log() { return bmtest::ReadFile(Dir.file("run.log")); }

    bmtest::TempDir Dir;
    std::unique_ptr<bmtest::OracleTestServer> Server;
    std::unique_ptr<TUniConnection> Db;
};

// Builds a raw table from a version byte, fields, records and a language driver byte; Backlink is
// set only for version 0x30.
TRawTable Table(uint8_t version, std::vector<dbftest::TRawField> fields, std::vector<std::string> records,
                uint8_t langDrv = 0x03) {
    TRawTable t;
    t.Version = version;
    t.LangDrv = langDrv;
    t.Fields = std::move(fields);
    t.Records = std::move(records);
    if (version == 0x30) t.Backlink = 263;
    return t;
}

}  // namespace

TEST_F(RealWorldRun, NumbersArriveAsStoredWhateverTheHeaderDecimalsSay) {
    // The header's width and decimals describe the display; the stored text
    // may hold more decimals or an exponent, and nothing may round it.
    Put("nums.dbf",
        Table(0x03, {{"A", 'N', 10, 2}, {"B", 'F', 13, 3}, {"C", 'F', 13, 11}},
              {" " + R("1.2345", 10) + "1.3945052E+02" + R("123.123", 13),
               " " + R("12345.6789", 10) + R("-0.5", 13) + "0.12345678901", " " + R("", 10) + R("", 13) + R("", 13)})
            .Bytes());
    // Each record starts with the blank flag byte, then the 8 bytes of the double and the 4 of the
    // integer.
    Put("dbl.dbf", Table(0x30, {{"X", 'B', 8, 2}, {"I", 'I', 4, 0}},
                         {" " + LEDouble(1.23456789) + LE32(7), " " + LEDouble(-2.5e-7) + LE32(8)})
                       .Bytes());
    EXPECT_EQ(RunTables({"nums", "dbl"}), 0) << Log();
    // All three columns are created as NUMBER without precision or scale, whatever width and
    // decimals the header declares.
    EXPECT_EQ(Columns("NUMS"),
              (std::vector<std::string>{"A|NUMBER|<null>|<null>", "B|NUMBER|<null>|<null>", "C|NUMBER|<null>|<null>"}));
    // "nulls last" puts the all-blank record after the two numeric ones.
    EXPECT_EQ(Rows("select A, B, C from NUMS order by A nulls last"),
              (std::vector<std::string>{"1.2345|139.45052|123.123", "12345.6789|-0.5|0.12345678901",
                                        "<null>|<null>|<null>"}));
    // -2.5e-7 arrives exactly and is shown as -0.00000025.
    EXPECT_EQ(Rows("select X, I from DBL order by I"), (std::vector<std::string>{"1.23456789|7", "-0.00000025|8"}));
    const std::string log = Log();
    EXPECT_NE(log.find("3 records"), std::string::npos) << log;
    EXPECT_EQ(log.find("ORA-"), std::string::npos) << log;
}

TEST_F(RealWorldRun, DBaseIIIMemoEndsAtItsFirst1A) {
    // Harbour ends a memo with one 0x1A; a value that fills its blocks is
    // followed directly by the next value, a shorter one by left-overs.
    std::string memo(512, '\0');
    // Blocks 1 to 4 are used and the file is padded to 2560 = 5 * 512 bytes, so the header's first
    // byte names 5, the next free block.
    memo[0] = 5;
    const std::string first(1023, 'x');
    // 1023 characters plus the terminator fill blocks 1 and 2 exactly, so the memo of ID 1 has
    // length 1023.
    memo += first + "\x1A";  // blocks 1-2
    // Block 3 starts at byte 1536; reading must stop at the first 0x1A, giving "second line" with
    // length 11 and dropping the leftovers.
    memo += "second line\x1A"
            "left-over of an older memo\x1A\x1A";  // block 3
    // Padding to 2048 starts the next memo at block 4; the CR LF inside it must be kept.
    memo.resize(2048, '\0');
    memo += "third\r\nwith two lines\x1A";  // block 4
    memo.resize(2560, '\0');
    Put("memo3.dbt", memo);
    // IDs 1, 2 and 3 point at blocks 1, 3 and 4; ID 4 has a blank pointer and must arrive as NULL.
    Put("memo3.dbf", Table(0x83, {{"ID", 'N', 3}, {"NOTES", 'M', 10}},
                           {" " + R("1", 3) + R("1", 10), " " + R("2", 3) + R("3", 10), " " + R("3", 3) + R("4", 10),
                            " " + R("4", 3) + R("", 10)})
                         .Bytes());
    EXPECT_EQ(RunTables({"memo3"}), 0) << Log();
    EXPECT_EQ(Rows("select ID, length(NOTES), NOTES from MEMO3 where ID > 1 order by ID"),
              (std::vector<std::string>{"2|11|second line", "3|21|third\r\nwith two lines", "4|<null>|<null>"}));
    EXPECT_EQ(Rows("select length(NOTES) from MEMO3 where ID = 1"), (std::vector<std::string>{"1023"}));
    EXPECT_NE(Log().find("4 records"), std::string::npos) << Log();
}

TEST_F(RealWorldRun, StoredZeroDatesAreDatesAndOnlyBlankDatesAreNull) {
    // 18991230 and 19000101 are real stored dates, not empty markers; only the all-blank value of
    // ID 3 becomes NULL.
    Put("dates.dbf", Table(0x03, {{"ID", 'N', 2}, {"D", 'D', 8}},
                           {" " + R("1", 2) + "18991230", " " + R("2", 2) + "19000101", " " + R("3", 2) + "        ",
                            " " + R("4", 2) + "20240229"})
                         .Bytes());
    EXPECT_EQ(RunTables({"dates"}), 0) << Log();
    EXPECT_EQ(Rows("select ID, TO_CHAR(D, 'YYYY-MM-DD') from DATES order by ID"),
              (std::vector<std::string>{"1|1899-12-30", "2|1900-01-01", "3|<null>", "4|2024-02-29"}));
}

TEST_F(RealWorldRun, TablesWithoutACodePageUseTheConfiguredOne) {
    // "Привет" in Windows-1251, in a table whose language driver byte is 0.
    const std::string cyr = "\xCF\xF0\xE8\xE2\xE5\xF2";
    // Language driver byte 0x00: the table declares no code page.
    Put("cyr.dbf", Table(0x03, {{"NAME", 'C', 10}}, {" " + L(cyr, 10)}, 0x00).Bytes());
    // Nothing configured: the locale names no 8-bit code page, so 1252.
    EXPECT_EQ(RunTables({"cyr"}), 0) << Log();
    // The same six bytes read as Windows-1252 give these Latin characters.
    EXPECT_EQ(Rows("select NAME from CYR"), (std::vector<std::string>{"Ïðèâåò"}));
    // config.ini names the default.
    Db->Close();
    bmtest::OpenOracle(*Db, *Server);
    {
        TUniQuery q(Db.get());
        q.SetSQL("drop table CYR");
        q.Execute();
    }
    bmtest::WriteFile(Dir.file("config/Brindlemoor/config.ini"), "[DBF]\r\nDefaultCodePage=1251\r\n");
    EXPECT_EQ(RunTables({"cyr"}), 0) << Log();
    EXPECT_EQ(Rows("select NAME from CYR"), (std::vector<std::string>{"Привет"}));
    // The logon's CodePage overrides both the default and the table's byte.
    {
        TUniQuery q(Db.get());
        q.SetSQL("drop table CYR");
        q.Execute();
    }
    bmtest::WriteFile(Dir.file("config/Brindlemoor/config.ini"), "[DBF]\r\nDefaultCodePage=1252\r\n");
    Put("cyr.dbf", Table(0x03, {{"NAME", 'C', 10}}, {" " + L(cyr, 10)}, 0x03).Bytes());
    EXPECT_EQ(RunTables({"cyr"}, {"CodePage=1251"}), 0) << Log();
    EXPECT_EQ(Rows("select NAME from CYR"), (std::vector<std::string>{"Привет"}));
}

TEST_F(RealWorldRun, AnUnreadableValueFailsOnlyItsRow) {
    // Row 3 (inside the ten-row sample) holds a number with a thousands
    // separator, row 50 an impossible date; the other 98 rows arrive.
    std::vector<std::string> records;
    // The month is i % 12 + 1, zero-padded while i % 12 < 9: i = 51 gives 51 % 12 = 3, month "04",
    // date 20240415, as checked for ID 51.
    for (int i = 1; i <= 100; ++i) {
        std::string n = std::to_string(i),
                    d = "2024" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "15";
        if (i == 3) n = "1,200.00";
        if (i == 50) d = "20241399";
        // Flag byte, ID right-aligned in 3, AMOUNT right-aligned in 8, date in 8.
        records.push_back(" " + R(std::to_string(i), 3) + R(n, 8) + d);
    }
    Put("hundred.dbf", Table(0x03, {{"ID", 'N', 3}, {"AMOUNT", 'N', 8, 2}, {"D", 'D', 8}}, records).Bytes());
    // The exit code is not checked; only the rows and the log are.
    RunTables({"hundred"});
    EXPECT_EQ(Rows("select count(*) from HUNDRED").at(0), "98");
    EXPECT_EQ(Rows("select count(*) from HUNDRED where ID in (3, 50)").at(0), "0");
    EXPECT_EQ(Rows("select AMOUNT, TO_CHAR(D, 'YYYY-MM-DD') from HUNDRED where ID = 51"),
              (std::vector<std::string>{"51|2024-04-15"}));
    const std::string log = Log();
    // Row 3 falls inside the ten-row sample, yet it still fails only itself.
    EXPECT_NE(log.find("Read Data Error, at:  Row 3\r\nInvalid number \"1,200.00\""), std::string::npos) << log;
    EXPECT_NE(log.find("Read Data Error, at:  Row 50\r\nInvalid date \"20241399\""), std::string::npos) << log;
    EXPECT_NE(log.find("record 50, field D)"), std::string::npos) << log;
    EXPECT_NE(log.find("98 records"), std::string::npos) << log;
    EXPECT_NE(log.find("2 rows can not convert"), std::string::npos) << log;
}

TEST_F(RealWorldRun, OneBadTableNeverStopsItsFolder) {
    // Bad beyond reading: an unknown type letter, fields longer than the record.
    Put("badtype.dbf", Table(0x03, {{"A", 'X', 4}}, {" abcd"}).Bytes());
    TRawTable shortRec = Table(0x03, {{"A", 'C', 10}}, {" " + L("x", 10)});
    // Field A needs bytes 1 to 10 after the flag byte, ending at byte 11, beyond the declared
    // record length of 6.
    shortRec.RecLen = 6;
    shortRec.Records = {" short"};
    Put("short.dbf", shortRec.Bytes());
    // Readable with a warning: repeated and empty field names, a missing
    // memo file, sizes beyond the usual limits.
    Put("dups.dbf",
        Table(0x03, {{"NAME", 'C', 3}, {"name", 'C', 3}, {"", 'C', 3}, {"NAME", 'C', 3}}, {" abcdefghijkl"}).Bytes());
    Put("nomemo.dbf", Table(0x83, {{"ID", 'N', 2}, {"NOTES", 'M', 10}}, {" " + R("1", 2) + R("1", 10)}).Bytes());
    Put("wide.dbf", Table(0x03, {{"N", 'N', 50, 3}, {"D", 'D', 10}},
                          {" " + R("12345678901234567890123456789.125", 50) + "20240229  "})
                        .Bytes());
    // A character field whose decimals byte is set (the long-field form).
    Put("cdec.dbf", Table(0x03, {{"CODE", 'C', 8, 2}}, {" " + L("ab  cd", 8)}).Bytes());
    // Two tables fail, so the run exits nonzero while the other four are still converted.
    EXPECT_NE(RunTables({"badtype", "short", "dups", "nomemo", "wide", "cdec"}), 0) << Log();
    const std::string log = Log();
    // One record each from dups, nomemo, wide and cdec.
    ASSERT_NE(log.find("] Total Convert Records: 4"), std::string::npos) << log;
    EXPECT_EQ(Rows("select * from DUPS"), (std::vector<std::string>{"abc|def|ghi|jkl"}));
    // The repeats become NAME_2 and NAME_3 and the nameless field FIELD_2, matching the names in
    // the warnings.
    EXPECT_EQ(Columns("DUPS"),
              (std::vector<std::string>{"NAME|NVARCHAR2|<null>|<null>", "NAME_2|NVARCHAR2|<null>|<null>",
                                        "FIELD_2|NVARCHAR2|<null>|<null>", "NAME_3|NVARCHAR2|<null>|<null>"}));
    EXPECT_NE(log.find("Warning: table dups.dbf: field 2 repeats the name name; it is read as name_2"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Warning: table dups.dbf: field 3 has no name; it is read as Field_2"), std::string::npos)
        << log;
    // A missing memo file leaves NOTES NULL with a warning instead of failing the table.
    EXPECT_EQ(Rows("select ID, NOTES from NOMEMO"), (std::vector<std::string>{"1|<null>"}));
    EXPECT_NE(log.find("Warning: table nomemo.dbf: memo file "), std::string::npos) << log;
    // A 33-character number in a 50-wide field arrives unrounded, and a 10-wide date field holding
    // 8 digits and two blanks still reads as a date.
    EXPECT_EQ(Rows("select N, TO_CHAR(D, 'YYYY-MM-DD') from WIDE"),
              (std::vector<std::string>{"12345678901234567890123456789.125|2024-02-29"}));
    EXPECT_EQ(Rows("select CODE from CDEC"), (std::vector<std::string>{"ab  cd"}));
    EXPECT_EQ(Columns("CDEC").at(0).substr(0, 14), "CODE|NVARCHAR2");
    // The bad tables are named with their reasons.
    EXPECT_NE(log.find("Table badtype.dbf cannot be read: Type \"X\" of the field \"A\" is not allowed"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Table short.dbf cannot be read: Field \"A\" ends at byte 11, beyond the record length 6"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Succeeded 4 tables"), std::string::npos) << log;
}

TEST_F(RealWorldRun, VisualFoxProBinaryMemosBecomeBlobs) {
    std::vector<int> blocks;
    // The value holds 0x00 and 0x1A, so it must be carried as bytes and not cut at a terminator.
    const std::string bin("\x00\x01\x1A\xFF\xFE", 5);
    // Memo blocks are 64 bytes; FoxProMemo stores the block number of each value in blocks, in
    // order.
    Put("vbin.fpt", dbftest::FoxProMemo({bin, "text memo"}, 64, &blocks));
    // BIN differs from TXT only in its fifth field value, and the check below expects BIN as BLOB
    // and TXT as CLOB.
    TRawTable t = Table(0x30, {{"ID", 'I', 4}, {"BIN", 'M', 4, 0, 0x04}, {"TXT", 'M', 4}},
                        {" " + LE32(1) + LE32(uint32_t(blocks[0])) + LE32(uint32_t(blocks[1]))});
    t.Flags = 0x02;
    Put("vbin.dbf", t.Bytes());
    EXPECT_EQ(RunTables({"vbin"}), 0) << Log();
    EXPECT_EQ(Columns("VBIN"), (std::vector<std::string>{"ID|NUMBER|<null>|<null>", "BIN|BLOB|<null>|<null>",
                                                         "TXT|CLOB|<null>|<null>"}));
    EXPECT_EQ(Rows("select ID, RAWTOHEX(BIN), TXT from VBIN"), (std::vector<std::string>{"1|00011AFFFE|text memo"}));
}
