// End to end from the command line: the brindlemoor program converts a DBF
// table of 10 columns (one of them a memo) into the repository's Oracle test
// server as a child process, `brindlemoor session=FILE logfile=LOG`, the
// way a scheduled task runs it. Reported per row count (100,000 and
// 1,000,000 rows): rows/s of the whole run, the child's CPU time per row and
// the child's peak resident memory, both from the child's own resource usage
// (wait4). The server is another process and is not counted.
// The table is written once per row count with the DBF engine into the
// temporary folder and kept between runs (bm-bench-cli-ROWS).
// BM_PROGRAM names another brindlemoor executable.
#include "app/UBrindlemoor.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "db/UDBFDBLogonOption.h"
#include "db/UOracleDBLogonOption.h"
#include "dbf/UDBFTableFactory.h"
#include "oracle/UOraProvider.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

#ifndef BM_PROGRAM_PATH
#define BM_PROGRAM_PATH ""
#endif

std::string Program() {
    if (const char* e = std::getenv("BM_PROGRAM"); e && *e) return e;
    return BM_PROGRAM_PATH;
}

#ifndef BM_SOURCE_ROOT
#define BM_SOURCE_ROOT "."
#endif

fs::path SourceRoot() { return BM_SOURCE_ROOT; }

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct TFieldSpec {
    const char* Name;
    char Type;
    int Len, Dec;
};

const TFieldSpec kFields[] = {{"NAME", 'C', 30, 0},   {"CITY", 'C', 20, 0}, {"CODE", 'C', 10, 0}, {"ID", 'N', 10, 0},
                              {"AMOUNT", 'N', 14, 2}, {"QTY", 'N', 6, 0},   {"RATE", 'N', 8, 4},  {"BORN", 'D', 8, 0},
                              {"OK", 'L', 1, 0},      {"NOTES", 'M', 10, 0}};
constexpr int kFieldCount = 10;
const char* const kCities[] = {"Zürich", "Köln", "Genève", "Málaga", "Göteborg", "Reykjavík", "Århus", "Liège"};

// An empty FoxPro 2 table (cp1252) with a memo file of 64-byte blocks; the
// engine appends the rows.
void WriteEmptyTable(const fs::path& dir) {
    int recLen = 1;
    for (const TFieldSpec& f : kFields) recLen += f.Len;
    const int headerLen = 32 + 32 * kFieldCount + 1;
    unsigned char h[32] = {0xF5, 124, 6, 30};
    h[8] = headerLen & 0xFF;
    h[9] = headerLen >> 8;
    h[10] = recLen & 0xFF;
    h[11] = recLen >> 8;
    h[29] = 0x03;
    std::ofstream out(dir / "big.dbf", std::ios::binary);
    out.write(reinterpret_cast<char*>(h), 32);
    int offset = 1;
    for (const TFieldSpec& f : kFields) {
        unsigned char d[32] = {};
        std::strncpy(reinterpret_cast<char*>(d), f.Name, 10);
        d[11] = f.Type;
        std::memcpy(d + 12, &offset, 4);
        d[16] = f.Len;
        d[17] = f.Dec;
        out.write(reinterpret_cast<char*>(d), 32);
        offset += f.Len;
    }
    out.put('\r');
    out.put('\x1A');
    std::string memo(512, '\0');
    memo[3] = 512 / 64;
    memo[7] = 64;
    std::ofstream(dir / "big.fpt", std::ios::binary).write(memo.data(), std::streamsize(memo.size()));
}

// The folder holding big.dbf with `rows` records (kept between runs).
std::string TableFolder(int rows) {
    const fs::path dir = fs::temp_directory_path() / ("bm-bench-cli-" + std::to_string(rows));
    if (fs::exists(dir / "complete")) return dir.string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    WriteEmptyTable(dir);
    {
        auto t = OpenDBFTable(dir.string(), "big.dbf", dfAuto, dpDefault, cmExclusive);
        t->Open();
        std::vector<TVirtualValue> v(kFieldCount);
        char buf[64];
        for (int i = 0; i < rows; ++i) {
            v[0] = TVirtualValue::String("Customer " + std::to_string(i));
            v[1] = TVirtualValue::String(kCities[i % 8]);
            v[2] = TVirtualValue::String("C" + std::to_string(i % 100000));
            v[3] = TVirtualValue::Integer(i);
            std::snprintf(buf, sizeof buf, "%.2f", i * 1.25 - 5000);
            v[4] = TVirtualValue::String(buf);
            v[5] = TVirtualValue::Integer(i % 1000 - 100);
            std::snprintf(buf, sizeof buf, "%.4f", (i % 10000) / 3000.0);
            v[6] = TVirtualValue::String(buf);
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", 1950 + i % 70, i % 12 + 1, i % 28 + 1);
            v[7] = TVirtualValue::String(buf);
            v[8] = TVirtualValue::Integer(i % 2);
            // A short memo on every fourth row, a long one on every thousandth.
            if (i % 1000 == 0) v[9] = TVirtualValue::String(std::string(600, char('a' + i % 26)));
            else if (i % 4 == 0) v[9] = TVirtualValue::String("Memo of row " + std::to_string(i) + ", crème brûlée");
            else v[9] = TVirtualValue::Null();
            t->InsertRecord(v);
        }
    }
    std::ofstream(dir / "complete") << rows << "\n";
    return dir.string();
}

// The TableToTable session into BENCH_CONVERT, with its logon sections
// written by the logon options themselves.
std::string WriteSession(const fs::path& work, const std::string& folder, int port) {
    const fs::path file = work / "bench.uld";
    std::ofstream(file, std::ios::binary)
        << "[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\nSourceStoreType=\r\n"
           "Columns=\r\nMapColumns=0\r\nSourceSchema=\r\nShowViews=0\r\nSourceTable=big\r\nSelectedFields=\r\n"
           "DestSchema=SCOTT\r\nDestTable=BENCH_CONVERT\r\nLoadType=0\r\nSaveToSqlFile=\r\nSqlToSqlEncoding=\r\n"
           "DestFields=NAME;VARCHAR2;;|CITY;VARCHAR2;;|CODE;VARCHAR2;;|ID;NUMBER;;|AMOUNT;NUMBER;;|QTY;NUMBER;;|"
           "RATE;NUMBER;;|BORN;DATE;Auto Detect;|OK;NUMBER;;|NOTES;CLOB;;\r\n"
           "LoadRowsType=All\r\nLoadRows=0\r\nSkipRows=0\r\nErrorsToAllow=0\r\nLogFile=\r\n\r\n";
    TDBFDBLogonOption source;
    source.Database = folder;
    source.DBFFormat = "dfAuto";
    source.SaveToIniFile(file.string(), "SourceDB");
    TOracleDBLogonOption dest;
    dest.Username = "scott";
    dest.Password = "tiger";
    dest.SavePassword = true;
    dest.Protocol = TOracleDBLogonOption::TCPConnect;
    dest.Server = "127.0.0.1";
    dest.Port = std::to_string(port);
    dest.Database = "ORCL";
    dest.SaveToIniFile(file.string(), "TargetDB");
    return file.string();
}

// The Oracle test server, started by scripts/oracle-test-server.sh in the
// background (not a child of this process, so not in its usage figures).
class TServer {
public:
    explicit TServer(fs::path dir) : FDir(std::move(dir)) {}
    bool Start() {
        const std::string cmd = "'" + (SourceRoot() / "scripts/oracle-test-server.sh").string() + "' start '" +
                                FDir.string() + "' > /dev/null";
        if (std::system(cmd.c_str()) != 0) return false;
        FPort = std::atoi(ReadAll(FDir / "port").c_str());
        return FPort > 0;
    }
    ~TServer() {
        const std::string cmd =
            "'" + (SourceRoot() / "scripts/oracle-test-server.sh").string() + "' stop '" + FDir.string() + "'";
        std::system(cmd.c_str());
    }
    int Port() const { return FPort; }

private:
    fs::path FDir;
    int FPort = 0;
};

void Exec(TUniConnection& c, const std::string& sql) {
    TUniQuery q(&c);
    q.SetSQL(sql);
    q.Execute();
}

struct TChildRun {
    int Status = -1;
    double WallSeconds = 0;
    rusage Usage{};
};

TChildRun RunProgram(const std::vector<std::string>& args, const fs::path& home) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("brindlemoor"));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string program = Program();
    TChildRun r;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // A home of its own, so that the run leaves the user's settings alone.
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    wait4(pid, &status, 0, &r.Usage);
    r.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

std::string Tail(const std::string& text, size_t n) { return text.size() > n ? text.substr(text.size() - n) : text; }

void BM_CommandLineTableToTable(benchmark::State& state) {
    const int rows = int(state.range(0));
    if (Program().empty() || !fs::exists(Program())) {
        state.SkipWithError("the brindlemoor program is not built");
        return;
    }
    const fs::path work = fs::temp_directory_path() / ("bm-bench-cli-run-" + std::to_string(getpid()));
    fs::create_directories(work / "home");
    // Removed after the server has stopped (declared before it).
    struct TRemove {
        fs::path Dir;
        ~TRemove() {
            std::error_code ec;
            fs::remove_all(Dir, ec);
        }
    } remove{work};
    TServer server(work / "server");
    if (!server.Start()) {
        state.SkipWithError("the Oracle test server did not start");
        return;
    }
    InitProductClasses();
    RegisterOracleProvider();
    const std::string folder = TableFolder(rows);
    const std::string session = WriteSession(work, folder, server.Port());
    const std::string log = (work / "bench.log").string();

    TUniConnection c;
    c.ProviderName = "Oracle";
    c.Server = "127.0.0.1:" + std::to_string(server.Port()) + "/ORCLPDB1";
    c.Username = "scott";
    c.Password = "tiger";
    c.Open();

    double wall = 0, cpu = 0, peakKB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        try {
            Exec(c, "drop table BENCH_CONVERT");
        } catch (const std::exception&) {
        }
        Exec(c, "create table BENCH_CONVERT (NAME VARCHAR2(30), CITY VARCHAR2(40), CODE VARCHAR2(10), "
                "ID NUMBER(10), AMOUNT NUMBER(14,2), QTY NUMBER(6), RATE NUMBER(8,4), BORN DATE, OK NUMBER(1), "
                "NOTES CLOB)");
        fs::remove(log);
        state.ResumeTiming();
        const TChildRun r = RunProgram({"session=" + session, "logfile=" + log}, work / "home");
        state.PauseTiming();
        TUniQuery q(&c);
        q.SetSQL("select count(*) from BENCH_CONVERT");
        q.Open();
        const long long arrived = std::atoll(q.Field(0).AsString().c_str());
        if (r.Status != 0 || arrived != rows) {
            const std::string msg = "brindlemoor exit status " + std::to_string(r.Status) + ", " +
                                    std::to_string(arrived) + " of " + std::to_string(rows) +
                                    " rows arrived; log ends: " + Tail(ReadAll(log), 600);
            state.SkipWithError(msg.c_str());
            break;
        }
        wall += r.WallSeconds;
        cpu += double(r.Usage.ru_utime.tv_sec + r.Usage.ru_stime.tv_sec) +
               double(r.Usage.ru_utime.tv_usec + r.Usage.ru_stime.tv_usec) / 1e6;
        peakKB = std::max(peakKB, double(r.Usage.ru_maxrss));
        state.ResumeTiming();
    }
    c.Close();
    const double runs = double(state.iterations());
    if (wall > 0) {
        state.counters["rows"] = rows;
        state.counters["rows_per_s"] = rows * runs / wall;
        state.counters["child_cpu_us_per_row"] = cpu * 1e6 / (rows * runs);
        state.counters["child_peak_rss_MB"] = peakKB / 1024.0;
    }
}

}  // namespace

BENCHMARK(BM_CommandLineTableToTable)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

BENCHMARK_MAIN();
