// The convert page against the command line: the TableToTable session of
// bench_cli_convert (its table of 10 columns, one a memo, into the Oracle
// test server) is run in this process once through the command line's
// session handler and once from the Table To Table wizard on the offscreen
// window (loaded from the same file, started with Next on its summary page),
// alternately, on the same logged-on sides; each time counts from opening
// the session file to the end of the run. Reported: rows/s of each and
// window_over_cmdline, the ratio of the window's run time to the command
// line's (the goal is at most 1.05: the window processes its events at most
// every 50 ms of conversion).
#include "app/UBrindlemoor.h"
#include "app/UConvertSessionCmdHandler.h"
#include "core/UConvertGlobalStore.h"
#include "core/UDBGlobalStore.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "db/UDBFDBLogonOption.h"
#include "db/UDBLogon.h"
#include "db/UDBObjectFactory.h"
#include "db/UOracleDBLogonOption.h"
#include "dbf/UDBFTableFactory.h"
#include "oracle/UOraProvider.h"
#include "session/UDEViDISessionObjectFactory.h"
#include "ui/UConvertDlg.h"
#include "ui/UConvertWizard.h"
#include "ui/USummaryDlg.h"

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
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

long long Count(TUniConnection& c) {
    TUniQuery q(&c);
    q.SetSQL("select count(*) from BENCH_CONVERT");
    q.Open();
    return std::atoll(q.Field(0).AsString().c_str());
}

void Recreate(TUniConnection& c) {
    try {
        Exec(c, "drop table BENCH_CONVERT");
    } catch (const std::exception&) {
    }
    Exec(c, "create table BENCH_CONVERT (NAME VARCHAR2(30), CITY VARCHAR2(40), CODE VARCHAR2(10), "
            "ID NUMBER(10), AMOUNT NUMBER(14,2), QTY NUMBER(6), RATE NUMBER(8,4), BORN DATE, OK NUMBER(1), "
            "NOTES CLOB)");
}

double Seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_WindowAgainstCommandLine(benchmark::State& state) {
    const int rows = int(state.range(0));
    const fs::path work = fs::temp_directory_path() / ("bm-bench-wizard-run-" + std::to_string(getpid()));
    fs::create_directories(work);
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
    TDBObjectFactory source("DBF"), dest("Oracle");
    if (!source.GetLogon()->LogonFromIniFile(session, "SourceDB") ||
        !dest.GetLogon()->LogonFromIniFile(session, "TargetDB")) {
        state.SkipWithError("logon from the session failed");
        return;
    }
    SetGlobalDBObjects(&source, &dest);
    TDEViDISessionObjectFactory factory;
    SetGlobalSessionObjectFactory(&factory);
    TWizardSides sides;
    for (auto [facade, objects] : {std::pair{&sides.Source, &source}, std::pair{&sides.Dest, &dest}}) {
        facade->Kind = objects->GetDBKind();
        facade->Logon = objects->GetLogon();
        facade->Dictionary = objects->GetDictionary();
        facade->Executor = objects->GetSqlExecutor();
    }
    TUniConnection& c = *dest.GetConnection();

    std::vector<double> cli, window;
    auto runCommandLine = [&] {
        Recreate(c);
        const auto t0 = std::chrono::steady_clock::now();
        TConvertSessionCmdHandler handler(&factory);
        const bool ok = handler.Run(session, (work / "cli.log").string());
        cli.push_back(Seconds(t0));
        return ok && Count(c) == rows;
    };
    auto runWindow = [&] {
        Recreate(c);
        // Opening the session counts on both sides: the handler opens it too.
        const auto t0 = std::chrono::steady_clock::now();
        auto wizard = NewConvertWizard("TableToTable", sides);
        wizard->LoadSession(session);
        QApplication::processEvents();
        QTest::keyClick(wizard->SummaryPage(), Qt::Key_Return);
        while (wizard->ConvertPage()->IsConverting()) QApplication::processEvents();
        window.push_back(Seconds(t0));
        return wizard->LastRunSucceeded() && Count(c) == rows;
    };
    bool windowFirst = false;
    for (auto _ : state) {
        state.PauseTiming();
        // Each goes first every other time, so that neither profits from
        // what the other left in the caches.
        const bool ok = windowFirst ? runWindow() && runCommandLine() : runCommandLine() && runWindow();
        windowFirst = !windowFirst;
        if (!ok) {
            state.SkipWithError(("a run failed; the command line's log: " + ReadAll(work / "cli.log")).c_str());
            break;
        }
        state.ResumeTiming();
    }
    SetGlobalDBObjects(nullptr, nullptr);
    SetGlobalSessionObjectFactory(nullptr);
    if (cli.empty() || window.size() != cli.size()) return;
    std::sort(cli.begin(), cli.end());
    std::sort(window.begin(), window.end());
    const double cliMedian = cli[cli.size() / 2], windowMedian = window[window.size() / 2];
    state.counters["rows"] = rows;
    state.counters["cmdline_rows_per_s"] = rows / cliMedian;
    state.counters["window_rows_per_s"] = rows / windowMedian;
    state.counters["window_over_cmdline"] = windowMedian / cliMedian;
}

}  // namespace

BENCHMARK(BM_WindowAgainstCommandLine)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(4)->UseRealTime();

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
