// The program run from the command line against the Oracle test server:
// session files of every convert type and load type, row windows, bad rows
// and the error budget, SQL-file output, workspaces, SQL-file actions, logon
// failures, stop by signal and a server that goes away mid-run. Every run is
// checked in the target tables, in the log file and in the exit status; for
// every item the rows read equal the rows written plus the rows in the
// bad-record file.
#include "dal/UUniConnection.h"
#include "dbf/DBFRawTable.h"
#include "dal/UUniQuery.h"
#include "oracle/UOraProvider.h"
#include "support/OracleTestDb.h"
#include "support/OracleTestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Declared for posix_spawn, which hands the test process's own environment to the program.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Appends CRLF after every line, including the last, as the session and list files here are
// written.
std::string Crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

// Counts occurrences that do not overlap, because the search resumes after each match: "aaaa"
// holds "aa" twice.
int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
    return n;
}

// The data lines of a bad-record file (after its byte-order mark).
std::vector<std::string> BadLines(const std::string& log) {
    // The bad-record file's path is taken from the log's "Please see the Bad File: ...." line; a
    // log with no such line yields no bad lines.
    std::smatch m;
    if (!std::regex_search(log, m, std::regex("Please see the Bad File: (.*)\\.\r?\n"))) return {};
    std::string text = bmtest::ReadFile(m[1].str());
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    std::vector<std::string> lines;
    size_t start = 0;
    // Only CRLF-terminated lines count: empty lines are skipped, and a final line without CRLF is
    // dropped.
    for (size_t eol; (eol = text.find("\r\n", start)) != std::string::npos; start = eol + 2)
        if (eol > start) lines.push_back(text.substr(start, eol - start));
    return lines;
}

class CmdLineRun : public ::testing::Test {
protected:
    // The Oracle provider is registered once for the suite, before any test opens a connection.
    static void SetUpTestSuite() { RegisterOracleProvider(); }

    void SetUp() override {
        // Without the Python dbf module the test is skipped rather than failed, since the source
        // tables are written with it.
        BM_REQUIRE_ORACLE_TEST_SERVER();
        if (std::system("/usr/bin/python3 -c 'import dbf' > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "python3-dbf is needed to write the DBF folder";
        // Every test gets a fresh DBF folder and a fresh server in its own temporary folder; the
        // fixture script is asked for 300 rows.
        MakeFolder(300);
        StartServer();
    }

    void MakeFolder(int rows) {
        fs::create_directories(DbfDir());
        // The fixture script writes the source tables into DbfDir; its output is discarded, and a
        // non-zero status fails the test.
        const std::string cmd = "/usr/bin/python3 " + bmtest::SourceDir() + "/tests/app/cli_fixture.py make " +
                                DbfDir() + " " + std::to_string(rows) + " > /dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    void StartServer() {
        bmtest::OracleTestServer::Options o;
        // The server keeps its data under the test folder, so a later StartServer on the same
        // folder finds what was committed. Db is the tests' own connection for setting up and
        // checking tables.
        o.dataDir = Dir.path() / "oradata";
        fs::create_directories(o.dataDir);
        Server = std::make_unique<bmtest::OracleTestServer>(o);
        Db = std::make_unique<TUniConnection>();
        bmtest::OpenOracle(*Db, *Server);
    }

    std::string DbfDir() const { return Dir.file("dbf"); }

    // Runs the program in the test folder; returns its exit status.
    int Run(const std::vector<std::string>& args, pid_t* started = nullptr,
            const std::function<void(pid_t)>& whileRunning = nullptr, const std::string& program = BM_PROGRAM) {
        // argv points into the strings of `all`, which therefore must stay alive until the spawn
        // returns.
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The program's standard output and error go to files in the test folder, truncated on
        // each run, so a test can read them afterwards.
        posix_spawn_file_actions_addopen(&fa, 1, Dir.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, Dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string cwd = Dir.path().string();
        const std::string old = fs::current_path().string();
        // The working directory is changed only around the spawn, so relative arguments such as
        // "logfile=run.log" or "k.sql" resolve in the test folder. The test's own directory is
        // restored right after.
        fs::current_path(cwd);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
        fs::current_path(old);
        posix_spawn_file_actions_destroy(&fa);
        // A spawn that failed returns -1, a value no exit status below can take.
        if (rc != 0) return -1;
        if (started) *started = pid;
        // whileRunning runs on the test thread while the program is running; the waitpid below
        // then blocks until the program exits.
        if (whileRunning) whileRunning(pid);
        int status = 0;
        waitpid(pid, &status, 0);
        // A program ended by a signal reports 128 plus the signal number, as shells do: SIGTERM,
        // 15, gives 143.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // A session file with logon sections for the DBF folder and the server.
    std::string Session(const std::string& name, const std::vector<std::string>& load) {
        // The [Load] lines come first, followed by a [SourceDB] section for the DBF folder and a
        // [TargetDB] section for the test server's scott account, which ends the file.
        std::vector<std::string> lines{"[Load]"};
        lines.insert(lines.end(), load.begin(), load.end());
        for (const std::string& l :
             std::vector<std::string>{"[SourceDB]", "Database=" + DbfDir(), "DBFFormat=dfAuto", "[TargetDB]",
                                      "Username=scott", "Password=tiger", "Server=" + Server->host(),
                                      "Port=" + std::to_string(Server->port()), "Database=" + Server->service()})
            lines.push_back(l);
        const std::string file = Dir.file(name);
        bmtest::WriteFile(file, Crlf(lines));
        return file;
    }
    static std::vector<std::string> TableSession(const std::string& table, const std::string& dest,
                                                 const std::string& loadType, std::vector<std::string> more = {}) {
        // The first occurrence of a key counts: the given keys come first.
        std::vector<std::string> l = more;
        // The fixed defaults of a one-table convert follow the given keys. ErrorsToAllow=100 lets
        // refused rows through unless a test puts its own budget first.
        l.insert(l.end(), {"ConvertType=TableToTable", "SourceType=Table", "DestType=Table",
                           "SourceStoreType=", "Columns=", "MapColumns=0", "SourceSchema=", "ShowViews=0",
                           "SourceTable=" + table, "SelectedFields=", "DestSchema=SCOTT", "DestTable=" + dest,
                           "LoadType=" + loadType, "ErrorsToAllow=100"});
        return l;
    }
    static std::string OrdersFields() {
        // One "name;type;format;" entry per destination column, joined by "|"; BORN uses the Auto
        // Detect date format.
        return "DestFields=ID;NUMBER;;|NAME;VARCHAR2;;|AMOUNT;NUMBER;;|BORN;DATE;Auto Detect;|OK;NUMBER;;|NOTES;CLOB;;";
    }

    // Each statement is committed at once, so the spawned program sees the change.
    void Exec(const std::string& sql) {
        TUniQuery q(Db.get());
        q.SetSQL(sql);
        q.Execute();
        Db->Commit();
    }
    std::vector<std::string> Rows(const std::string& sql) { return bmtest::QueryRows(*Db, sql, ""); }
    // Reads the single value of a count query; at(0) throws if the query returned no row.
    int64_t Count(const std::string& table) { return std::stoll(Rows("select count(*) from " + table).at(0)); }
    void CreateOrders(const std::string& table = "ORDERS_T") {
        // ID is the primary key, so appending a row whose ID is already in the table is refused.
        Exec(
            "create table " + table +
            " (ID NUMBER(6) primary key, NAME VARCHAR2(20), AMOUNT NUMBER(12,2), BORN DATE, OK NUMBER(1), NOTES CLOB)");
    }
    std::string Log(const std::string& name = "run.log") { return bmtest::ReadFile(Dir.file(name)); }

    // Runs the program with files larger than `bytes` refused to it (a write
    // past the size fails with "File too large").
    // `thread`: with the output thread of the file writers.
    int RunWithFileLimit(size_t bytes, bool thread, const std::vector<std::string>& args) {
        // The shell sets "ulimit -f" to bytes divided by 512; for example, 16384 gives 32. It
        // ignores SIGXFSZ, so a write past the limit fails with "File too large" instead of
        // killing the program. It optionally sets BM_OUTPUT_THREAD, then execs the program ($0)
        // with the rest of the arguments.
        std::vector<std::string> all{"-c",
                                     "ulimit -f " + std::to_string(bytes / 512) + "; trap '' XFSZ; " +
                                         (thread ? "BM_OUTPUT_THREAD=1 " : "") + "exec \"$0\" \"$@\"",
                                     BM_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        return Run(all, nullptr, nullptr, "/bin/sh");
    }

    // An SQL-file run into a file system that refuses the file past `limit`
    // bytes fails the item with the write's message; the rows it counts are
    // in the file.
    void ExpectSqlFileRefused(const std::string& table, size_t limit) {
        // Four runs: UTF-8 and Unicode output, each with and without the output thread, each
        // logging to a file of its own.
        for (const auto& [encoding, thread] : std::vector<std::pair<std::string, bool>>{
                 {"UTF-8", false}, {"Unicode", false}, {"UTF-8", true}, {"Unicode", true}}) {
            SCOPED_TRACE(table + " " + encoding + (thread ? " thread" : ""));
            const std::string out = Dir.file("full.sql");
            const std::string s = Session(
                "f.uld", TableSession(table, "ORDERS_T", "0",
                                      {OrdersFields(), "SaveToSqlFile=" + out, "SqlToSqlEncoding=" + encoding}));
            const std::string logName = encoding + (thread ? "-thread" : "") + ".log";
            // Exit status 1 marks a failed item; the log must name the write error and the SQL
            // file's path.
            EXPECT_EQ(RunWithFileLimit(limit, thread, {"session=" + s, "logfile=" + logName}), 1) << Log(logName);
            const std::string log = Log(logName);
            EXPECT_NE(log.find("] Convert Failed\r\n"), std::string::npos) << log;
            EXPECT_NE(log.find("Cannot write file \"" + out + "\". File too large"), std::string::npos) << log;
            std::smatch m;
            ASSERT_TRUE(std::regex_search(log, m, std::regex("\\] Total Convert Records: ([0-9]+)\r\n"))) << log;
            const std::string bytes = bmtest::ReadFile(out);
            EXPECT_LE(bytes.size(), limit);
            std::string insert = "insert into";
            // In the Unicode file each character of "insert into" is followed by a zero byte, so
            // the searched text is widened the same way.
            if (encoding == "Unicode") {
                std::string wide;
                for (char c : insert) wide += {c, '\0'};
                insert = wide;
            }
            // The logged row count may not exceed the insert statements found in the truncated
            // file, and the table stays empty because the output went to a file.
            EXPECT_LE(std::stoll(m[1].str()), CountOf(bytes, insert));
            EXPECT_EQ(Count("ORDERS_T"), 0);
        }
    }

    bmtest::TempDir Dir;
    std::unique_ptr<bmtest::OracleTestServer> Server;
    std::unique_ptr<TUniConnection> Db;
};

}  // namespace

TEST_F(CmdLineRun, EveryLoadTypeOfATableSession) {
    struct Case {
        const char* loadType;
        std::vector<std::string> more;
        std::vector<std::string> expected;  // ID|NAME of the target afterwards
    };
    // As the expected rows show, load type 0 appends. Type 1 replaces the table, dropping 1 and
    // the old 900001. Type 2 only updates 900001 by UpdateKey, and type 3 updates 900001 and
    // inserts the rest.
    const Case cases[] = {
        {"0", {}, {"1|keep", "900001|old", "900002|name 900002", "900003|name 900003", "900004|café 900004"}},
        {"1", {}, {"900001|name 900001", "900002|name 900002", "900003|name 900003", "900004|café 900004"}},
        {"2", {"UpdateKey=ID"}, {"1|keep", "900001|name 900001"}},
        {"3",
         {"UpdateKey=ID"},
         {"1|keep", "900001|name 900001", "900002|name 900002", "900003|name 900003", "900004|café 900004"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loadType);
        CreateOrders();
        Exec("insert into ORDERS_T (ID, NAME) values (1, 'keep')");
        Exec("insert into ORDERS_T (ID, NAME) values (900001, 'old')");
        // Three of the five rows: the window keeps the append's key clash out.
        std::vector<std::string> more = c.more;
        more.push_back(OrdersFields());
        // The append run skips source row 900001, already in the table, and loads the next three.
        // The update run loads one row, and the others load four.
        if (std::string(c.loadType) == "0") more.insert(more.end(), {"LoadRowsType=Part", "SkipRows=1", "LoadRows=3"});
        else if (std::string(c.loadType) != "2")
            more.insert(more.end(), {"LoadRowsType=Part", "SkipRows=0", "LoadRows=4"});
        else more.insert(more.end(), {"LoadRowsType=Part", "SkipRows=0", "LoadRows=1"});
        const std::string s = Session("t.uld", TableSession("orders2", "ORDERS_T", c.loadType, more));
        EXPECT_EQ(Run({"session=" + s, "logfile=run.log"}), 0) << Log();
        EXPECT_EQ(Rows("select ID, NAME from ORDERS_T order by ID"), c.expected) << Log();
        // One "Total Convert Records" line per run: the log file is removed at the end of each
        // case, so the next run starts a new one.
        EXPECT_EQ(CountOf(Log(), "Total Convert Records: "), 1);
        Exec("drop table ORDERS_T");
        fs::remove(Dir.file("run.log"));
    }
}

TEST_F(CmdLineRun, ValuesArriveExactly) {
    CreateOrders();
    const std::string s = Session("t.uld", TableSession("orders", "ORDERS_T", "0", {OrdersFields()}));
    ASSERT_EQ(Run({"session=" + s, "logfile=run.log"}), 0) << Log();
    EXPECT_EQ(Count("ORDERS_T"), 300);
    // The sample rows cover each column: a negative decimal, a non-ASCII name, a date, the 0/1
    // flag, and CLOB lengths of 6 and 5600 characters.
    EXPECT_EQ(
        Rows("select ID, NAME, AMOUNT, TO_CHAR(BORN, 'YYYY-MM-DD'), OK, length(NOTES) from ORDERS_T "
             "where ID in (1, 7, 100, 300) order by ID"),
        (std::vector<std::string>{"1|name 00001|-98.75|2000-01-02|0|6", "7|café 00007|-91.25|2000-01-08|0|6",
                                  "100|name 00100|25|2000-04-10|1|5600", "300|name 00300|275|2000-10-27|1|5600"}));
    EXPECT_NE(Log().find("] 300 records    Elapsed: "), std::string::npos) << Log();
    EXPECT_NE(Log().find("] Total Convert Records: 300\r\n"), std::string::npos);
    // Standard error is a file here: no progress line, nothing at all.
    EXPECT_EQ(bmtest::ReadFile(Dir.file("stderr")), "");
    EXPECT_EQ(bmtest::ReadFile(Dir.file("stdout")), "");
}

TEST_F(CmdLineRun, ATerminalShowsTheProgressLine) {
    std::string script;
    try {
        // Any exception from the lookup leaves the path empty, which skips the test.
        script = bmtest::CommandOutput("command -v script");
    } catch (const std::exception&) {
    }
    while (!script.empty() && (script.back() == '\n' || script.back() == ' ')) script.pop_back();
    if (script.empty()) GTEST_SKIP() << "script(1) is needed for a terminal";
    CreateOrders();
    const std::string s = Session("t.uld", TableSession("orders", "ORDERS_T", "0", {OrdersFields()}));
    // script(1) gives the program a pseudo-terminal and copies what it shows.
    const std::string shown = Dir.file("terminal.txt");
    EXPECT_EQ(
        Run({"-qec", std::string(BM_PROGRAM) + " session=" + s + " logfile=run.log", shown}, nullptr, nullptr, script),
        0)
        << Log();
    const std::string text = bmtest::ReadFile(shown);
    EXPECT_NE(text.find("300 / 300 records  100 %"), std::string::npos) << text;
    EXPECT_NE(text.find("records/s  Elapsed: 00:00:"), std::string::npos) << text;
    // On a terminal the progress line is redrawn in place, hence the carriage return in the
    // captured text.
    EXPECT_NE(text.find('\r'), std::string::npos) << text;
    EXPECT_EQ(Count("ORDERS_T"), 300);
    // The log file is the same as without a terminal.
    EXPECT_EQ(Log().find("records/s"), std::string::npos) << Log();
}

TEST_F(CmdLineRun, RefusedRowsGoToTheBadFileAndAreCounted) {
    // The tight limits (a 10-character name, a NUMBER(4) primary key, a DATE) refuse four source
    // rows: a name too long, "12x", the impossible 2024-02-30 and a duplicate id.
    Exec("create table MESSY_T (ID NUMBER(4) primary key, NAME VARCHAR2(10), AMOUNT NUMBER(8,2), BORN DATE)");
    const std::string fields = "DestFields=ID;NUMBER;;|NAME;VARCHAR2;;|AMOUNT;NUMBER;;|BORN;DATE;yyyy-mm-dd;";
    const std::string s = Session("m.uld", TableSession("messy", "MESSY_T", "0", {fields}));
    // Refused rows make the run exit 1, although the three good rows are written.
    EXPECT_EQ(Run({"session=" + s, "logfile=run.log"}), 1) << Log();
    EXPECT_EQ(Rows("select ID, NAME, AMOUNT, TO_CHAR(BORN, 'YYYY-MM-DD') from MESSY_T order by ID"),
              (std::vector<std::string>{"1|ok one|10.5|2024-01-31", "5|ok two|-7.25|1999-12-31", "6|no date||"}));
    const std::string log = Log();
    EXPECT_NE(log.find("] 3 records    Elapsed: 00:00:00.  4 rows can not convert.\r\n"), std::string::npos) << log;
    const std::vector<std::string> bad = BadLines(log);
    ASSERT_EQ(bad.size(), 4u) << log;
    // The bad lines keep the source order, one line per refused row.
    EXPECT_NE(bad[0].find("far too long a name here"), std::string::npos);
    EXPECT_NE(bad[1].find("12x"), std::string::npos);
    EXPECT_NE(bad[2].find("2024-02-30"), std::string::npos);
    EXPECT_NE(bad[3].find("dup id"), std::string::npos);
    EXPECT_NE(bmtest::ReadFile(Dir.file("stderr")).find("brindlemoor: "), std::string::npos);

    // The budget: the second refused row stops the item; what was read is
    // written or in the bad-record file.
    Exec("delete from MESSY_T");
    // With ErrorsToAllow=1 the second refusal stops the item: only row 1 arrives, and two rows are
    // in the bad-record file.
    const std::string b = Session("b.uld", TableSession("messy", "MESSY_T", "0", {fields, "ErrorsToAllow=1"}));
    EXPECT_EQ(Run({"session=" + b, "logfile=budget.log"}), 1);
    const std::string blog = Log("budget.log");
    EXPECT_EQ(Rows("select ID from MESSY_T"), (std::vector<std::string>{"1"})) << blog;
    EXPECT_EQ(BadLines(blog).size(), 2u) << blog;
    EXPECT_NE(blog.find("Maxinum"), std::string::npos) << blog;
}

TEST_F(CmdLineRun, QuerySimilarTablesAndTablesToTables) {
    CreateOrders();
    const std::string q = Session(
        "q.ulq", {"ConvertType=QueryToTable", "SourceType=Query", "DestType=Table", "SourceStoreType=", "Columns=",
                  "MapColumns=0", "Sql=select ID, NAME from orders{<br>}where ID <= 10", "DestSchema=SCOTT",
                  "DestTable=ORDERS_T", "LoadType=0", "DestFields=ID;NUMBER;;|NAME;VARCHAR2;;", "ErrorsToAllow=0"});
    EXPECT_EQ(Run({"session=" + q, "logfile=run.log"}), 0) << Log();
    // The query keeps the IDs up to 10, so 10 rows arrive.
    EXPECT_EQ(Count("ORDERS_T"), 10);

    // orders holds 300 rows and orders2 holds 5; both loads land in ORDERS_T, giving 305.
    const std::string similar =
        Session("s.uls", {"ConvertType=TableSetToTable", "SourceType=TableSet", "DestType=Table",
                          "SourceStoreType=", "SourceSchema=", "ShowViews=0", "SelectedItems=orders,orders2",
                          "Columns=", "MapColumns=0", "SourceTable=orders", "SelectedFields=", "DestSchema=SCOTT",
                          "DestTable=ORDERS_T", "LoadType=1", OrdersFields(), "ErrorsToAllow=0"});
    EXPECT_EQ(Run({"session=" + similar, "logfile=similar.log"}), 0) << Log("similar.log");
    // "Replace" empties the target once; both tables arrive.
    EXPECT_EQ(Count("ORDERS_T"), 305);
    const std::string log = Log("similar.log");
    EXPECT_NE(log.find("] Total Convert Records: 305\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] Succeeded 2 tables\r\n"), std::string::npos) << log;

    // Created with text columns and no key, so every messy row fits.
    Exec("create table MESSY_T (ID NUMBER(4), NAME VARCHAR2(30), AMOUNT VARCHAR2(12), BORN VARCHAR2(10))");
    // FieldsMaps has one "checked;source;dest;format;flag" entry per column, with -1 for a checked
    // row and 0 for an unchecked one. orders2 maps only ID and NAME, so AMOUNT stays null.
    const std::string all =
        Session("a.ula", {"ConvertType=TableSetToTableSet", "SourceType=TableSet", "DestType=TableSet",
                          "SourceStoreType=", "SourceSchema=", "ShowViews=0", "SelectedItems=messy,orders2",
                          "Columns=", "MapColumns=0", "SourceTable=messy", "SelectedFields=", "DestSchema=SCOTT",
                          "LoadType=Append", "TableMaps=-1;messy;MESSY_T|-1;orders2;ORDERS_T",
                          "FieldsMaps=messy=-1;ID;ID;;0|-1;NAME;NAME;;0|-1;AMOUNT;AMOUNT;;0|-1;BORN;BORN;;0,"
                          "orders2=-1;ID;ID;;0|-1;NAME;NAME;;0|0;AMOUNT;;;0|0;BORN;;;0|0;OK;;;0|0;NOTES;;;0",
                          "ErrorsToAllow=0"});
    Exec("delete from ORDERS_T");
    EXPECT_EQ(Run({"session=" + all, "logfile=all.log"}), 0) << Log("all.log");
    // Seven messy rows plus the five of orders2 make the total of 12 checked below.
    EXPECT_EQ(Count("MESSY_T"), 7);
    EXPECT_EQ(Rows("select ID, NAME, AMOUNT from ORDERS_T where ID = 900003"),
              (std::vector<std::string>{"900003|name 900003|"}));
    EXPECT_NE(Log("all.log").find("] Total Convert Records: 12\r\n"), std::string::npos) << Log("all.log");
}

TEST_F(CmdLineRun, SqlFileOutputLoadsTheSameRowsAsTheDirectWriter) {
    CreateOrders();
    CreateOrders("ORDERS_D");
    // The direct run into ORDERS_D is the reference that the SQL-file path must reproduce column
    // by column.
    const std::string direct = Session("d.uld", TableSession("orders2", "ORDERS_D", "0", {OrdersFields()}));
    ASSERT_EQ(Run({"session=" + direct, "logfile=direct.log"}), 0) << Log("direct.log");
    const std::string out = Dir.file("out.sql");
    const std::string s = Session(
        "f.uld",
        TableSession("orders2", "ORDERS_T", "0", {OrdersFields(), "SaveToSqlFile=" + out, "SqlToSqlEncoding=UTF-8"}));
    ASSERT_EQ(Run({"session=" + s, "logfile=run.log"}), 0) << Log();
    // Writing to an SQL file leaves the target untouched; the rows arrive only when dest_sql runs
    // the file on the target.
    EXPECT_EQ(Count("ORDERS_T"), 0);
    ASSERT_TRUE(fs::exists(out)) << Log();
    ASSERT_EQ(Run({"dest_sql=" + out, "session=" + s, "logfile=sql.log"}), 0) << Log("sql.log");
    const std::string cols = "ID, NAME, AMOUNT, TO_CHAR(BORN, 'YYYY-MM-DD'), OK, NOTES";
    EXPECT_EQ(Rows("select " + cols + " from ORDERS_T order by ID"),
              Rows("select " + cols + " from ORDERS_D order by ID"));
    EXPECT_EQ(Count("ORDERS_T"), 5);
}

TEST_F(CmdLineRun, MemoTextsArriveExactlyThroughAnSqlFile) {
    // Line breaks, quotes and ampersands stay what they are, through the
    // direct writer and through an SQL file run afterwards.
    // The fourth is longer than one literal may be, with a character across
    // the place where it is cut.
    std::string fourth;
    // 3000 times "éa" is 6000 characters and 9000 UTF-8 bytes, and the fourth value holds that
    // block twice, each copy ending in CRLF.
    for (int i = 0; i < 3000; ++i) fourth += "éa";
    fourth += "\r\n";
    const std::vector<std::string> expected{"1|line one\r\nline 'two' & x'&y\n\tend", "2|trailing break\r\n",
                                            "3|\r\n\r\n''&&amp;", "4|" + fourth + fourth};
    // The same texts must arrive unchanged through the direct writer and through replaying the SQL
    // file; the table is recreated for each pass.
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "SQL file" : "direct");
        Exec("create table TEXTS_T (ID NUMBER(4), BODY CLOB)");
        std::vector<std::string> more{"DestFields=ID;NUMBER;;|BODY;CLOB;;"};
        const std::string out = Dir.file("texts.sql");
        if (toFile) more.insert(more.end(), {"SaveToSqlFile=" + out, "SqlToSqlEncoding=UTF-8"});
        const std::string s = Session("x.uld", TableSession("texts", "TEXTS_T", "0", more));
        ASSERT_EQ(Run({"session=" + s, "logfile=run.log"}), 0) << Log();
        if (toFile) {
            ASSERT_EQ(Run({"dest_sql=" + out, "session=" + s, "logfile=sql.log"}), 0) << Log("sql.log");
        }
        EXPECT_EQ(Rows("select ID, BODY from TEXTS_T order by ID"), expected) << Log();
        Exec("drop table TEXTS_T");
    }
}

TEST_F(CmdLineRun, WorkspaceRunsEveryListedSession) {
    CreateOrders();
    const std::string a = Session("a.uld", TableSession("orders2", "ORDERS_T", "0", {OrdersFields()}));
    const std::string q =
        Session("q.ulq", {"ConvertType=QueryToTable", "SourceType=Query", "DestType=Table",
                          "SourceStoreType=", "Columns=", "MapColumns=0",
                          "Sql=select ID, NAME from orders where ID <= 3", "DestSchema=SCOTT", "DestTable=ORDERS_T",
                          "LoadType=0", "DestFields=ID;NUMBER;;|NAME;VARCHAR2;;", "ErrorsToAllow=0"});
    // The list holds a good session, an empty line, a missing file and a query session, in that
    // order.
    bmtest::WriteFile(Dir.file("list.txt"), a + "\r\n\r\n" + Dir.file("missing.uld") + "\r\n" + q + "\r\n");
    // Status 2 reports the two bad entries, while both good sessions still run: 5 rows plus the
    // query's 3 make 8.
    EXPECT_EQ(Run({"workspace=list.txt", "session=" + a, "logfile=run.log"}), 2) << Log();
    EXPECT_EQ(Count("ORDERS_T"), 8);
    const std::string log = Log();
    EXPECT_NE(log.find("[error]\tsession file:  not exists.\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[error]\tsession file: " + Dir.file("missing.uld") + " not exists.\r\n"), std::string::npos);
    // Two "End Convert" lines, one for each session that ran.
    EXPECT_EQ(CountOf(log, "End Convert"), 2);

    // A missing workspace runs nothing.
    EXPECT_EQ(Run({"workspace=nope.txt", "session=" + a, "logfile=none.log"}), 2);
    EXPECT_NE(Log("none.log").find("workspace file: nope.txt not exists."), std::string::npos);
}

TEST_F(CmdLineRun, SqlFileActions) {
    const std::string s = Session("t.uld", TableSession("orders2", "ORDERS_T", "0", {OrdersFields()}));
    // UTF-16 with a byte-order mark, run on the target and kept.
    std::string utf16 = "\xFF\xFE";
    // Each ASCII byte gets a zero byte after it, following the byte-order mark, matching what the
    // program is expected to read as UTF-16.
    for (char c : std::string("create table K (A NUMBER);\ninsert into K values (1);\n")) utf16 += {c, '\0'};
    bmtest::WriteFile(Dir.file("k.sql"), utf16);
    EXPECT_EQ(Run({"dest_sql=k.sql", "session=" + s, "logfile=run.log"}), 0) << Log();
    EXPECT_EQ(Count("K"), 1);
    const std::string log = Log();
    EXPECT_NE(log.find("[info]\tstart execute sql.\r\n"), std::string::npos) << log;
    // Each statement is logged before it runs.
    EXPECT_NE(log.find("[info]\tcreate table K (A NUMBER)\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[info]\tinsert into K values (1)\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[info]\tend execute sql.\r\n"), std::string::npos);

    // The first failing statement stops the script; its uncommitted rows go.
    bmtest::WriteFile(Dir.file("bad.sql"), "insert into K values (2);\ninsert into NO_SUCH values (3);\n"
                                           "insert into K values (4);\n");
    EXPECT_EQ(Run({"dest_sql=bad.sql", "session=" + s, "logfile=bad.log"}), 1);
    // Only 1 remains: 2 is gone with the failed script, and 4 never ran.
    EXPECT_EQ(Rows("select A from K order by A"), (std::vector<std::string>{"1"}));
    EXPECT_NE(Log("bad.log").find("[error]\texception: "), std::string::npos) << Log("bad.log");
    EXPECT_NE(Log("bad.log").find("end execute sql."), std::string::npos);

    // "sql" runs on the DBF source when there is one.
    bmtest::WriteFile(Dir.file("src.sql"), "select count(*) from orders;\n");
    // orders exists on the DBF side, so sql= succeeds there. K exists only on the server, so the
    // second run fails with status 1.
    EXPECT_EQ(Run({"sql=src.sql", "session=" + s, "logfile=src.log"}), 0) << Log("src.log");
    bmtest::WriteFile(Dir.file("k2.sql"), "select * from K;\n");
    EXPECT_EQ(Run({"sql=k2.sql", "session=" + s, "logfile=k2.log"}), 1) << Log("k2.log");
    EXPECT_NE(Log("k2.log").find("exception: "), std::string::npos);
    // A session given with an SQL file serves the logon only.
    EXPECT_EQ(Count("K"), 1);
}

TEST_F(CmdLineRun, DbfMaintenanceStatementsInAnSqlFile) {
    // A table made, filled, restructured and packed by an SQL file on the DBF
    // side, then converted into the server: the rows that are left arrive.
    std::string s = Session(
        "m.uld", TableSession("people", "PEOPLE_T", "0", {"DestFields=ID;NUMBER;;|NAME;VARCHAR2;;|NOTE;CLOB;;"}));
    std::string text = bmtest::ReadFile(s);
    // 16 is the length of "DBFFormat=dfAuto", which is replaced so the source opens with
    // dfVisualFoxPro.
    text.replace(text.find("DBFFormat=dfAuto"), 16, "DBFFormat=dfVisualFoxPro");
    bmtest::WriteFile(s, text);
    Exec("create table PEOPLE_T (ID NUMBER(6), NAME VARCHAR2(20), NOTE CLOB)");
    bmtest::WriteFile(Dir.file("m.sql"), "CREATE TABLE people (id NUMERIC(6) NOT NULL, name CHAR(10), note MEMO);\n"
                                         "insert into people values (1, 'one', 'first note');\n"
                                         "insert into people values (2, 'two', 'second note');\n"
                                         "insert into people values (3, 'three', 'third note');\n"
                                         "delete from people where id = 2;\n"
                                         "ALTER TABLE people ALTER COLUMN name CHAR(20);\n"
                                         "ALTER TABLE people ADD COLUMN extra NUMERIC(4);\n"
                                         "update people set extra = id * 10;\n"
                                         "ALTER TABLE people DROP COLUMN extra;\n"
                                         "PACK people;\n");
    // source_sql runs the script on the DBF side, and the log lists each statement, PACK included.
    EXPECT_EQ(Run({"source_sql=m.sql", "session=" + s, "logfile=m.log"}), 0) << Log("m.log");
    EXPECT_NE(Log("m.log").find("[info]\tPACK people\r\n"), std::string::npos) << Log("m.log");
    EXPECT_EQ(Run({"session=" + s, "logfile=run.log"}), 0) << Log();
    // Row 2, deleted by the script, does not arrive, and the extra column added and dropped leaves
    // no column behind.
    EXPECT_EQ(Rows("select ID, NAME, NOTE from PEOPLE_T order by ID"),
              (std::vector<std::string>{"1|one|first note", "3|three|third note"}));
    // A failing statement names its reason and leaves the table as it was.
    const std::string before = bmtest::ReadFile(DbfDir() + "/people.DBF");
    bmtest::WriteFile(Dir.file("bad.sql"), "ALTER TABLE people ALTER COLUMN name NUMERIC(5);\n");
    EXPECT_EQ(Run({"source_sql=bad.sql", "session=" + s, "logfile=bad.log"}), 1);
    EXPECT_NE(Log("bad.log").find("the value \"one\" of field name cannot be converted"), std::string::npos)
        << Log("bad.log");
    EXPECT_EQ(bmtest::ReadFile(DbfDir() + "/people.DBF"), before);
}

TEST_F(CmdLineRun, LogonFailuresRunNothing) {
    CreateOrders();
    const std::vector<std::string> load = TableSession("orders2", "ORDERS_T", "0", {OrdersFields()});
    std::string s = Session("t.uld", load);
    std::string text = bmtest::ReadFile(s);
    // 14 is the length of "Password=tiger". With the wrong password the logon fails with status 3,
    // and the password must not appear in the log.
    text.replace(text.find("Password=tiger"), 14, "Password=wrong");
    bmtest::WriteFile(s, text);
    EXPECT_EQ(Run({"session=" + s, "logfile=run.log"}), 3);
    EXPECT_NE(Log().find("[error]\tCan not via ini login database "), std::string::npos) << Log();
    EXPECT_EQ(Log().find("wrong"), std::string::npos) << "the password is not logged";
    EXPECT_EQ(Count("ORDERS_T"), 0);

    // Without logon sections or arguments.
    bmtest::WriteFile(Dir.file("bare.uld"), Crlf([&] {
                          std::vector<std::string> l{"[Load]"};
                          l.insert(l.end(), load.begin(), load.end());
                          return l;
                      }()));
    // The bare session has only the [Load] section, so without logon arguments there is nothing to
    // log on with.
    EXPECT_EQ(Run({"session=bare.uld", "logfile=bare.log"}), 3);
    EXPECT_NE(Log("bare.log").find("Can not logon Source DB, no cmd params, no ini values."), std::string::npos);

    // Logon from the arguments; "sql_server" alone switches to them.
    EXPECT_EQ(Run({"dbf_database=" + DbfDir(), "dbf_format=dfAuto", "oracle_username=scott", "password=tiger",
                   "oracle_database=" + Server->connectString(), "session=bare.uld", "logfile=args.log"}),
              0)
        << Log("args.log");
    // With full logon arguments the bare session loads orders2's five rows.
    EXPECT_EQ(Count("ORDERS_T"), 5);
    // sql_server=x makes the run ignore the session's logon sections, so it fails with 3 and adds
    // nothing.
    EXPECT_EQ(Run({"sql_server=x", "session=" + Session("u.uld", load), "logfile=sw.log"}), 3) << Log("sw.log");
    EXPECT_EQ(Count("ORDERS_T"), 5);
}

TEST_F(CmdLineRun, UsageErrors) {
    const std::string s = Session("t.uld", TableSession("orders2", "ORDERS_T", "0", {OrdersFields()}));
    EXPECT_EQ(Run({"session=" + s}), 1);  // no target table; nothing is written anywhere
    EXPECT_FALSE(fs::exists(Dir.file("run.log")));
    // The same file copied as T.ULD is logged as an invalid session file, with status 2.
    fs::copy_file(s, Dir.file("T.ULD"));
    EXPECT_EQ(Run({"session=T.ULD", "logfile=run.log"}), 2);
    EXPECT_NE(Log().find("[error]\tinvalid session file: T.ULD\r\n"), std::string::npos) << Log();
    // The misspelt key "sesion" is not read as a session, so the run finds no logon and fails with
    // 2.
    EXPECT_EQ(Run({"sesion=" + s, "logfile=typo.log"}), 2);
    EXPECT_NE(Log("typo.log").find("Can not logon Source DB, no cmd params, no ini values."), std::string::npos);
    EXPECT_EQ(Run({"session=" + Dir.file("none.uld"), "logfile=none.log"}), 2);
    // The logon comes first and finds no section in a missing file.
    EXPECT_NE(Log("none.log").find("Can not logon Source DB, no cmd params, no ini values."), std::string::npos);
    // With the logon taken from the arguments, the run gets past the logon, and the missing
    // session file itself is reported.
    EXPECT_EQ(
        Run({"dbf_database=" + DbfDir(), "dbf_format=dfAuto", "oracle_username=scott", "oracle_password=tiger",
             "oracle_database=" + Server->connectString(), "session=" + Dir.file("none.uld"), "logfile=none2.log"}),
        2);
    EXPECT_NE(Log("none2.log").find("session file: " + Dir.file("none.uld") + " not exists."), std::string::npos);
    bmtest::WriteFile(Dir.file("broken.uld"),
                      "[Load]\r\nConvertType=TableToNowhere\r\n[SourceDB]\r\nDatabase=" + DbfDir() +
                          "\r\nDBFFormat=dfAuto\r\n[TargetDB]\r\nUsername=scott\r\n"
                          "Password=tiger\r\nServer=" +
                          Server->host() + "\r\nPort=" + std::to_string(Server->port()) + "\r\nDatabase=ORCLPDB1\r\n");
    // An unknown ConvertType is a usage error (2), with an error line in the log.
    EXPECT_EQ(Run({"session=broken.uld", "logfile=broken.log"}), 2);
    EXPECT_NE(Log("broken.log").find("[error]\t"), std::string::npos) << Log("broken.log");
}

TEST_F(CmdLineRun, NamesWithBlanksAndKeywordsConvert) {
    // A file name with a blank, fields named like SQL keywords.
    dbftest::TRawTable raw;
    // GROUP and WHEN are 4-character text fields; each record is a blank flag byte followed by
    // both fixed-width values.
    raw.Fields = {{"GROUP", 'C', 4}, {"WHEN", 'C', 4}};
    raw.Records = {" ab  cd  ", " ef  gh  "};
    bmtest::WriteFile(DbfDir() + "/expense categories.dbf", raw.Bytes());
    Exec("create table EXP_T (G VARCHAR2(10), W VARCHAR2(10))");
    const std::string s =
        Session("e.uld", TableSession("expense categories", "EXP_T", "0", {"DestFields=G;VARCHAR2;;|W;VARCHAR2;;"}));
    EXPECT_EQ(Run({"session=" + s, "logfile=run.log"}), 0) << Log();
    // The trailing blanks of the fixed-width values are gone when they arrive.
    EXPECT_EQ(Rows("select G, W from EXP_T order by G"), (std::vector<std::string>{"ab|cd", "ef|gh"})) << Log();
}

TEST_F(CmdLineRun, DatesAfterAnEmptySampleAreDetectedFromTheFirstFilledValue) {
    // The first twelve records (more than the sample) have no date; the date
    // format of "Auto Detect" is learnt from the first one that has.
    dbftest::TRawTable raw;
    raw.Fields = {{"ID", 'N', 4}, {"BORN", 'D', 8}};
    // Records 1 to 12 carry a right-aligned 4-digit ID and 8 blanks for the date; records 13 and
    // 14 carry 20240229 and 19991231.
    for (int i = 1; i <= 12; ++i)
        raw.Records.push_back(" " + std::string(i < 10 ? "   " : "  ") + std::to_string(i) + std::string(8, ' '));
    raw.Records.push_back("   1320240229");
    raw.Records.push_back("   1419991231");
    bmtest::WriteFile(DbfDir() + "/late.dbf", raw.Bytes());
    // Both the direct writer and the replay of the SQL file must learn the date format past the
    // empty sample.
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "SQL file" : "direct");
        Exec("create table LATE_T (ID NUMBER(4), BORN DATE)");
        std::vector<std::string> more{"DestFields=ID;NUMBER;;|BORN;DATE;Auto Detect;"};
        const std::string out = Dir.file("late.sql");
        if (toFile) more.insert(more.end(), {"SaveToSqlFile=" + out, "SqlToSqlEncoding=UTF-8"});
        const std::string s = Session("l.uld", TableSession("late", "LATE_T", "0", more));
        ASSERT_EQ(Run({"session=" + s, "logfile=run.log"}), 0) << Log();
        if (toFile) {
            ASSERT_EQ(Run({"dest_sql=" + out, "session=" + s, "logfile=sql.log"}), 0) << Log("sql.log");
        }
        // Row 12 keeps a null date, and the two dated rows arrive at midnight of their dates.
        EXPECT_EQ(Rows("select ID, TO_CHAR(BORN, 'YYYY-MM-DD HH24:MI:SS') from LATE_T where ID > 11 order by ID"),
                  (std::vector<std::string>{"12|", "13|2024-02-29 00:00:00", "14|1999-12-31 00:00:00"}))
            << Log();
        EXPECT_EQ(Count("LATE_T"), 14);
        Exec("drop table LATE_T");
    }
}

TEST_F(CmdLineRun, DamagedSourceIsReadNotWrittenAndTheLogSaysWhatWasFound) {
    // The header counts 5 records, 3 are there and the last one's flag is
    // 0x1A: all 3 arrive, the log gives both counts and the damaged flag,
    // and the file is byte for byte what it was.
    dbftest::TRawTable raw;
    raw.Fields = {{"ID", 'N', 4}, {"NAME", 'C', 6}};
    raw.Records = {"    1first ", "    2secnd ", "\x1A   3third "};
    raw.NumRecs = 5;
    const std::string bytes = raw.Bytes();
    bmtest::WriteFile(DbfDir() + "/damaged.dbf", bytes);
    Exec("create table DMG_T (ID NUMBER(4), NAME VARCHAR2(10))");
    const std::string s =
        Session("d.uld", TableSession("damaged", "DMG_T", "0", {"DestFields=ID;NUMBER;;|NAME;VARCHAR2;;"}));
    // All three records arrive and the run still exits 0, with the damage reported as warnings.
    EXPECT_EQ(Run({"session=" + s, "logfile=run.log"}), 0) << Log();
    EXPECT_EQ(Rows("select ID, NAME from DMG_T order by ID"),
              (std::vector<std::string>{"1|first", "2|secnd", "3|third"}));
    // The damaged source file must be byte for byte the same after the run.
    EXPECT_EQ(bmtest::ReadFile(DbfDir() + "/damaged.dbf"), bytes);
    const std::string log = Log();
    EXPECT_NE(log.find("[warn]\tTable "), std::string::npos) << log;
    EXPECT_NE(log.find("the header counts 5 records, the file holds 3"), std::string::npos) << log;
    EXPECT_NE(log.find("record 3: the deletion flag holds 0x1A"), std::string::npos) << log;
}

TEST_F(CmdLineRun, ExitStatusesSayWhatHappened) {
    CreateOrders();
    const std::vector<std::string> load = TableSession("orders2", "ORDERS_T", "0", {OrdersFields()});
    const std::string s = Session("t.uld", load);
    // A log file that cannot be written: nothing runs, and standard error says why.
    EXPECT_EQ(Run({"session=" + s, "logfile=" + Dir.file("no/such/folder/run.log")}), 2);
    EXPECT_EQ(Count("ORDERS_T"), 0);
    std::string err = bmtest::ReadFile(Dir.file("stderr"));
    EXPECT_NE(err.find("the log file " + Dir.file("no/such/folder/run.log") + " cannot be written"), std::string::npos)
        << err;
    // When the log itself cannot be written, standard error does not refer the user to it.
    EXPECT_EQ(err.find("see the log file"), std::string::npos) << err;

    // Without logfile=, a failure says that no log was kept.
    EXPECT_EQ(Run({"session=" + Dir.file("missing.uld")}), 2);
    err = bmtest::ReadFile(Dir.file("stderr"));
    EXPECT_NE(err.find("no log was kept (logfile=FILE keeps one)"), std::string::npos) << err;
    // With one, it names it.
    EXPECT_EQ(Run({"session=" + Dir.file("missing.uld"), "logfile=m.log"}), 2);
    EXPECT_NE(bmtest::ReadFile(Dir.file("stderr")).find("see the log file m.log"), std::string::npos);

    // A DBF folder that does not exist is a logon failure naming it, from the
    // arguments and from the session's logon section alike.
    const std::string missing = Dir.file("no-such-folder");
    // A DBF folder that does not exist is a logon failure (3) whose log names the folder.
    EXPECT_EQ(Run({"dbf_database=" + missing, "dbf_format=dfAuto", "oracle_username=scott", "oracle_password=tiger",
                   "oracle_database=" + Server->connectString(), "session=" + s, "logfile=args.log"}),
              3)
        << Log("args.log");
    EXPECT_NE(Log("args.log").find(missing), std::string::npos) << Log("args.log");
    std::string text = bmtest::ReadFile(s);
    // 9 plus the path length covers "Database=" and the DBF path. Only the first occurrence, in
    // the source section, is replaced.
    text.replace(text.find("Database=" + DbfDir()), 9 + DbfDir().size(), "Database=" + missing);
    bmtest::WriteFile(Dir.file("nf.uld"), text);
    EXPECT_EQ(Run({"session=" + Dir.file("nf.uld"), "logfile=ini.log"}), 3) << Log("ini.log");
    EXPECT_NE(Log("ini.log").find(missing), std::string::npos) << Log("ini.log");
    EXPECT_EQ(Count("ORDERS_T"), 0);
}

TEST_F(CmdLineRun, DamageInTheSampledRowsIsAFailedConversionNotAUsageError) {
    dbftest::TRawTable raw;
    raw.Fields = {{"ID", 'N', 4}, {"SALARY", 'N', 10}};
    // The second salary holds a thousands separator, which makes the read fail with an
    // invalid-number message.
    raw.Records = {"    1   1200.00", "    2  1,200.00", "    3     12.50"};
    bmtest::WriteFile(DbfDir() + "/socios.dbf", raw.Bytes());
    Exec("create table SOC_T (ID NUMBER(4), SALARY NUMBER(10,2))");
    const std::string s =
        Session("so.uld", TableSession("socios", "SOC_T", "0", {"DestFields=ID;NUMBER;;|SALARY;NUMBER;;"}));
    // The failure is a failed conversion (1), and standard error does not ask to check the
    // arguments.
    EXPECT_EQ(Run({"session=" + s, "logfile=run.log"}), 1) << Log();
    EXPECT_NE(Log().find("Invalid number \"  1,200.00\""), std::string::npos) << Log();
    const std::string err = bmtest::ReadFile(Dir.file("stderr"));
    EXPECT_EQ(err.find("check the arguments"), std::string::npos) << err;
}

TEST_F(CmdLineRun, SqlFileWhoseLastBufferCannotBeWrittenFailsTheItem) {
    CreateOrders();
    // The whole file is one buffer, written when the item ends.
    ExpectSqlFileRefused("orders", 16384);
}

TEST_F(CmdLineRun, SqlFilesThatCannotReplayFail) {
    const std::string s = Session("t.uld", TableSession("orders2", "ORDERS_T", "0", {OrdersFields()}));
    Exec("create table K (A NUMBER)");
    // An unterminated comment is a failure, not a run of nothing.
    bmtest::WriteFile(Dir.file("c.sql"), "/* insert into K values (1);\ninsert into K values (2);\n");
    EXPECT_EQ(Run({"dest_sql=c.sql", "session=" + s, "logfile=c.log"}), 1) << Log("c.log");
    EXPECT_NE(Log("c.log").find("The comment \"/*\" opened at line 1 is never closed"), std::string::npos)
        << Log("c.log");
    EXPECT_EQ(Count("K"), 0);
}

// A long run: SIGTERM stops it after the current row, what was written is
// committed and counted; a server that goes away ends it with the committed
// count, and nothing hangs.
class CmdLineLongRun : public CmdLineRun {
protected:
    void SetUp() override {
        BM_REQUIRE_ORACLE_TEST_SERVER();
        if (std::system("/usr/bin/python3 -c 'import dbf' > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "python3-dbf is needed to write the DBF folder";
        // 20000 rows make the run long enough to act on it while it is still writing.
        MakeFolder(20000);
        StartServer();
        CreateOrders();
    }
    // Waits until a second session sees committed rows, then acts.
    std::function<void(pid_t)> WhenRowsCommitted(const std::function<void(pid_t)>& act) {
        // Polls its own connection every 5 ms, up to 3000 times, until at least 1000 rows are
        // committed. It then acts whether or not that count was reached.
        return [this, act](pid_t pid) {
            TUniConnection watcher;
            bmtest::OpenOracle(watcher, *Server);
            for (int i = 0; i < 3000; ++i) {
                if (std::stoll(bmtest::QueryRows(watcher, "select count(*) from ORDERS_T").at(0)) >= 1000) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // The watcher is closed before acting, so it holds no session of its own when the
            // server is stopped.
            watcher.Close();
            act(pid);
        };
    }
};

TEST_F(CmdLineLongRun, StopBySignalCommitsWhatWasWritten) {
    const std::string s = Session("t.uld", TableSession("orders", "ORDERS_T", "0", {OrdersFields()}));
    // SIGTERM arrives after at least 1000 committed rows. The run must exit 1, log Stopped, and
    // log the same count the table holds.
    EXPECT_EQ(Run({"session=" + s, "logfile=run.log"}, nullptr, WhenRowsCommitted([](pid_t p) { kill(p, SIGTERM); })),
              1);
    const std::string log = Log();
    EXPECT_NE(log.find("] Stopped\r\n"), std::string::npos) << log;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(log, m, std::regex("\\] ([0-9]+) records    Elapsed"))) << log;
    const int64_t written = std::stoll(m[1].str());
    // Between 1000 and 19999: the stop came after the first 1000 rows and before the end.
    EXPECT_GE(written, 1000);
    EXPECT_LT(written, 20000);
    EXPECT_EQ(Count("ORDERS_T"), written);
}

TEST_F(CmdLineLongRun, SqlFileThatCannotBeWrittenMidRunFailsTheItem) {
    // Many buffers: the failure shows at a hand-over (or on the output thread).
    ExpectSqlFileRefused("orders", 1 << 20);
}

TEST_F(CmdLineLongRun, ServerGoneMidRunFailsWithTheCommittedCount) {
    const std::string s = Session("t.uld", TableSession("orders", "ORDERS_T", "0", {OrdersFields()}));
    const auto start = std::chrono::steady_clock::now();
    // Db is closed before the server is stopped. StartServer later opens a fresh server and
    // connection on the same data folder to count what was committed.
    Db->Close();
    EXPECT_EQ(Run({"session=" + s, "logfile=run.log"}, nullptr, WhenRowsCommitted([this](pid_t) { Server->stop(); })),
              1);
    // The whole run must end within 60 seconds, so a server that went away cannot hang it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    const std::string log = Log();
    EXPECT_NE(log.find("] Convert Failed\r\n"), std::string::npos) << log;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(log, m, std::regex("([0-9]+) rows were committed"))) << log;
    const int64_t committed = std::stoll(m[1].str());
    EXPECT_GE(committed, 1000);
    // The restarted server reads the same data folder, so the rows committed before the stop can
    // be counted.
    StartServer();
    EXPECT_EQ(Count("ORDERS_T"), committed);
    EXPECT_NE(log.find("] Total Convert Records: " + std::to_string(committed) + "\r\n"), std::string::npos) << log;
}

// A server that stops answering without closing: a stop request ends the
// blocked wait, the connection is dropped and the log has the committed
// count; with a call timeout the run ends by itself within that bound.
class CmdLineStalledServer : public CmdLineLongRun {
protected:
    void StartStalling(const std::vector<std::string>& args) {
        // The running server and its connection are dropped, and a server started with the extra
        // arguments takes over the same data folder.
        Db->Close();
        Server.reset();
        bmtest::OracleTestServer::Options o;
        o.dataDir = Dir.path() / "oradata";
        o.extraArgs = args;
        Server = std::make_unique<bmtest::OracleTestServer>(o);
        Db = std::make_unique<TUniConnection>();
        bmtest::OpenOracle(*Db, *Server);
    }
    // True when the process ended within the given time (it is not reaped).
    static bool EndsWithin(pid_t pid, std::chrono::seconds bound) {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < until) {
            siginfo_t info{};
            // WNOWAIT leaves the child unreaped so Run's waitpid still gets its status, and
            // WNOHANG returns at once while it runs.
            if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    int64_t CommittedInLog(const std::string& log) {
        std::smatch m;
        if (!std::regex_search(log, m, std::regex("([0-9]+) rows were committed"))) return -1;
        return std::stoll(m[1].str());
    }
};

TEST_F(CmdLineStalledServer, StopRequestEndsTheBlockedWait) {
    // Each session stalls after this many calls: well into the rows.
    StartStalling({"--stall-after", "100"});
    const std::string s = Session("t.uld", TableSession("orders", "ORDERS_T", "0", {OrdersFields()}));
    bool ended = false;
    Run({"session=" + s, "logfile=run.log"}, nullptr, WhenRowsCommitted([&](pid_t p) {
            // Wait until the count stops growing: the run is stalled.
            TUniConnection watcher;
            bmtest::OpenOracle(watcher, *Server);
            int64_t last = -1;
            // Samples the count every half second, up to 200 times, and stops when two samples
            // match, which is taken as the stall.
            for (int i = 0; i < 200; ++i) {
                const int64_t now = std::stoll(bmtest::QueryRows(watcher, "select count(*) from ORDERS_T").at(0));
                if (now == last) break;
                last = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
            watcher.Close();
            kill(p, SIGTERM);
            ended = EndsWithin(p, std::chrono::seconds(20));
            // A process still alive after 20 seconds is killed, so Run's wait returns and the test
            // fails instead of hanging.
            if (!ended) kill(p, SIGKILL);
        }));
    ASSERT_TRUE(ended) << "the stop request did not end the blocked wait";
    const std::string log = Log();
    // The log must name ORA-01013 and a committed count that matches the table.
    EXPECT_NE(log.find("ORA-01013"), std::string::npos) << log;
    const int64_t committed = CommittedInLog(log);
    ASSERT_GE(committed, 1000) << log;
    EXPECT_LT(committed, 20000) << log;
    EXPECT_EQ(Count("ORDERS_T"), committed);
}

TEST_F(CmdLineStalledServer, CallTimeoutEndsTheRunWithTheCommittedCount) {
    StartStalling({"--stall-after", "100"});
    std::vector<std::string> load = TableSession("orders", "ORDERS_T", "0", {OrdersFields()});
    std::string s = Session("t.uld", load);
    // The TargetDB section bounds each call.
    bmtest::WriteFile(s, bmtest::ReadFile(s) + "CallTimeout=2\r\n");
    bool ended = false;
    Run({"session=" + s, "logfile=run.log"}, nullptr, [&](pid_t p) {
        // Gives the call timeout up to 120 seconds to end the run by itself; a signal is sent only
        // when that is exceeded.
        ended = EndsWithin(p, std::chrono::seconds(120));
        if (!ended) kill(p, SIGKILL);
    });
    ASSERT_TRUE(ended) << "the stalled run did not end";
    const std::string log = Log();
    EXPECT_NE(log.find("ORA-12609"), std::string::npos) << log;
    const int64_t committed = CommittedInLog(log);
    // A count of zero or more is accepted as long as it matches the table; -1 means the count line
    // is missing.
    ASSERT_GE(committed, 0) << log;
    EXPECT_EQ(Count("ORDERS_T"), committed);
}
