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
#include "ConvertBenchTable.h"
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

using namespace convertbench;

#ifndef BM_PROGRAM_PATH
#define BM_PROGRAM_PATH ""
#endif

std::string Program() {
    if (const char* e = std::getenv("BM_PROGRAM"); e && *e) return e;
    return BM_PROGRAM_PATH;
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
