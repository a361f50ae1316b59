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
#include "ConvertBenchTable.h"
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

using namespace convertbench;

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
