// Inserting rows of 10 columns into the repository's Oracle-protocol test
// server through the "Oracle" provider: one round trip per row versus arrays
// of 1,000 rows and arrays of 100 rows that stop at a failing row, and the
// client's own cost of turning 1,000 rows into bind columns. The CPU column
// is the client's CPU (the server is another process); rows/s and CPU/row are
// reported as counters.
// BM_ORACLE_ROWS sets the row count of the insert runs (default 100000);
// BM_ORACLE_TEST_SERVER names another copy of oraserver.py.
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "oracle/UOraProvider.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <ctime>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A non-empty BM_ORACLE_TEST_SERVER wins; an empty value falls through to the script under the
// source root.
std::string ServerScript() {
    if (const char* e = std::getenv("BM_ORACLE_TEST_SERVER"); e && *e) return e;
    // __FILE__ may be relative to the build folder (compiler caches rewrite
    // it), so the source tree comes from the build.
    return (std::filesystem::path(BM_SOURCE_ROOT) / "tools/oracle-test-server/oraserver.py").string();
}

int RowCount() {
    const char* e = std::getenv("BM_ORACLE_ROWS");
    // Unset gives 100000; set values are raised to at least 1000, so "500" and non-numeric text
    // (atoi gives 0) both give 1000.
    return e ? std::max(1000, std::atoi(e)) : 100000;
}

// Starts the Python test server as a child process and learns its port from the first line it
// prints; the destructor stops it and deletes its data folder.
class TServer {
public:
    bool Start() {
        if (!std::filesystem::exists(ServerScript())) return false;
        // The process id keeps the data folders of concurrent benchmark processes apart.
        FData = std::filesystem::temp_directory_path() / ("bm_orabench_" + std::to_string(getpid()));
        std::filesystem::create_directories(FData);
        int out[2];
        if (pipe(out) != 0) return false;
        FPid = fork();
        if (FPid == 0) {
            // The child asks to be killed when its parent dies, so an aborted benchmark leaves no
            // server running.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], 1);
            close(out[0]);
            // Port 0 lets the server choose a free port, which it reports on standard output (the
            // pipe).
            execl("/usr/bin/python3", "python3", ServerScript().c_str(), "--port", "0", "--data", FData.c_str(),
                  static_cast<char*>(nullptr));
            // If exec fails the child exits at once; the parent then reads end of file and Start
            // returns false.
            _exit(127);
        }
        // The parent closes its write end so that fgets sees end of file once the child's copy is
        // gone too.
        close(out[1]);
        FILE* f = fdopen(out[0], "r");
        char line[128] = {};
        const bool ok = f && fgets(line, sizeof line, f);
        if (f) fclose(f);
        if (!ok) return false;
        // The port is the number after the last colon, so a line ending in ":40123" gives 40123;
        // no colon or a value of 0 makes Start fail.
        const char* colon = std::strrchr(line, ':');
        FPort = colon ? std::atoi(colon + 1) : 0;
        return FPort > 0;
    }
    ~TServer() {
        // Only a child that was forked is signalled and then reaped.
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(FData, ec);
    }
    int Port() const { return FPort; }

private:
    pid_t FPid = -1;
    int FPort = 0;
    std::filesystem::path FData;
};

// Builds one row's ten texts in the order of InsertSql's columns. For i = 1234: amount "1234.34",
// born "2004-11-03", qty "254".
std::vector<TDAValue> Row(int i) {
    char buf[64];
    std::vector<TDAValue> r;
    r.push_back(TDAValue::Of(std::to_string(i)));
    r.push_back(TDAValue::Of("name " + std::to_string(i)));
    r.push_back(TDAValue::Of("city of row " + std::to_string(i % 977)));
    std::snprintf(buf, sizeof buf, "%d.%02d", i % 100000, i % 100);
    r.push_back(TDAValue::Of(buf));
    std::snprintf(buf, sizeof buf, "20%02d-%02d-%02d", i % 30, i % 12 + 1, i % 28 + 1);
    r.push_back(TDAValue::Of(buf));
    std::snprintf(buf, sizeof buf, "2024-%02d-%02d %02d:%02d:%02d", i % 12 + 1, i % 28 + 1, i % 24, i % 60, i % 59);
    r.push_back(TDAValue::Of(buf));
    r.push_back(TDAValue::Of(std::to_string(i % 2)));
    r.push_back(TDAValue::Of(std::string(40, static_cast<char>('a' + i % 26))));
    // Every fifth row (i divisible by 5) binds a null qty.
    r.push_back(i % 5 ? TDAValue::Of(std::to_string(i * 31 % 1000)) : TDAValue::Null());
    r.push_back(TDAValue::Of("memo text for row " + std::to_string(i)));
    return r;
}

const char* const InsertSql = "insert into bench (id, name, city, amount, born, changed, active, code, qty, note) "
                              "values (:id, :name, :city, :amount, :born, :changed, :active, :code, :qty, :note)";

void SetTypes(TUniQuery& q) {
    const std::pair<const char*, TFieldType> types[] = {
        {"id", TFieldType::ftInteger},     {"name", TFieldType::ftString}, {"city", TFieldType::ftString},
        {"amount", TFieldType::ftBCD},     {"born", TFieldType::ftDate},   {"changed", TFieldType::ftDateTime},
        {"active", TFieldType::ftBoolean}, {"code", TFieldType::ftString}, {"qty", TFieldType::ftInteger},
        {"note", TFieldType::ftMemo}};
    // Types are set by name, so they must match the placeholders of InsertSql.
    for (const auto& [n, t] : types) q.ParamByName(n).DataType = t;
}

// Only the inserts and the commit are timed; connecting and creating and dropping the table run
// with the timer paused.
void Insert(benchmark::State& state, int arraySize, bool untilError = false) {
    TServer server;
    if (!server.Start()) {
        state.SkipWithError("Oracle test server not available");
        return;
    }
    RegisterOracleProvider();
    const int rows = RowCount();
    double cpuSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TUniConnection c;
        c.ProviderName = "Oracle";
        c.Server = "127.0.0.1:" + std::to_string(server.Port()) + "/ORCLPDB1";
        c.Username = "scott";
        c.Password = "tiger";
        c.Open();
        {
            TUniQuery ddl(&c);
            ddl.SetSQL("create table bench (id number(10), name varchar2(40), city varchar2(40), amount "
                       "number(12,2), born date, changed date, active number(1), code char(40), qty number(5), "
                       "note varchar2(200))");
            ddl.Execute();
        }
        TUniQuery q(&c);
        q.SetSQL(InsertSql);
        SetTypes(q);
        std::vector<std::vector<TDAValue>> batch;
        timespec cpu0, cpu1;
        // Process CPU time is taken around the same span as the timer, so it covers the client's
        // inserts and commit.
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
        state.ResumeTiming();
        for (int i = 0; i < rows;) {
            if (arraySize <= 1) {
                auto r = Row(i++);
                // Parameters are filled by position, which relies on Params being in the same
                // order as Row's values.
                for (size_t j = 0; j < r.size(); ++j) q.Params[j].Value = r[j];
                q.Execute();
            } else {
                batch.clear();
                // The last batch holds whatever is left: 100500 rows in arrays of 1000 end with a
                // batch of 500.
                for (int k = 0; k < arraySize && i < rows; ++k) batch.push_back(Row(i++));
                TDAArrayResult res;
                if (untilError) q.ExecuteArrayUntilError(batch, res);
                else q.ExecuteArray(batch, res);
                // The first error message of the batch is the one reported.
                if (!res.Errors.empty()) state.SkipWithError(res.Errors[0].Message.c_str());
            }
        }
        c.Commit();
        state.PauseTiming();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
        cpuSeconds += (cpu1.tv_sec - cpu0.tv_sec) + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e9;
        TUniQuery d(&c);
        d.SetSQL("drop table bench");
        d.Execute();
        c.Close();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["rows_per_s"] = benchmark::Counter(
        static_cast<double>(rows) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // For example, 2.5 s of CPU over 100000 rows in one iteration gives 25 µs per row.
    state.counters["client_cpu_us_per_row"] = cpuSeconds * 1e6 / (static_cast<double>(rows) * state.iterations());
}

void BM_InsertRowByRow(benchmark::State& state) { Insert(state, 1); }
void BM_InsertArrays1000(benchmark::State& state) { Insert(state, 1000); }
// Arrays as the conversion writer sends them: 100 rows, stopping at the first
// failing row.
void BM_InsertArrays100UntilError(benchmark::State& state) { Insert(state, 100, true); }

// Client-side cost only: 1,000 rows of texts into encoded bind columns.
void BM_BuildBinds1000(benchmark::State& state) {
    // The parameters carry the same names and types as SetTypes but need no connection, so only
    // the client's encoding is measured.
    std::vector<TDAParam> params(10);
    const char* names[] = {"id", "name", "city", "amount", "born", "changed", "active", "code", "qty", "note"};
    const TFieldType types[] = {
        TFieldType::ftInteger,  TFieldType::ftString,  TFieldType::ftString, TFieldType::ftBCD,     TFieldType::ftDate,
        TFieldType::ftDateTime, TFieldType::ftBoolean, TFieldType::ftString, TFieldType::ftInteger, TFieldType::ftMemo};
    for (int j = 0; j < 10; ++j) {
        params[j].Name = names[j];
        params[j].DataType = types[j];
    }
    std::vector<std::vector<TDAValue>> rows;
    for (int i = 0; i < 1000; ++i) rows.push_back(Row(i));
    for (auto _ : state) {
        auto b = ora::BuildBindColumns(InsertSql, ora::TStatementKind::Dml, params, rows, false, 32767);
        benchmark::DoNotOptimize(b);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

}  // namespace

// Each insert run already covers the whole row count, so one iteration suffices; real time is used
// because the server's work is in another process.
BENCHMARK(BM_InsertRowByRow)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_InsertArrays1000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_InsertArrays100UntilError)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BuildBinds1000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
