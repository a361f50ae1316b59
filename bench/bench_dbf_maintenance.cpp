// PACK and ALTER TABLE ADD COLUMN of a table with memos (Visual FoxPro with
// an .FPT, dBase III with a .DBT), each timed against a plain copy of the
// table's files (`cp`, reported as the counter vs_cp = operation time / copy
// time), and the peak resident size (maxrss_kb), which must not grow with the
// table: run each row count in its own process to compare it, e.g.
//   bench_dbf_maintenance --benchmark_filter='BM_Pack/vfp/100000/'
//   bench_dbf_maintenance --benchmark_filter='BM_Pack/vfp/1000000/'
// The tables are generated once per row count with ../shared/bench-tables/
// gen_dbf.py into a temporary folder (kept between runs); every iteration
// works on a fresh copy.
#include "dbf/UDBFTableFactory.h"
#include "dbf/UDBFTableMaintenance.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string Generator() {
    for (fs::path p = fs::current_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
        const fs::path g = p / "shared" / "bench-tables" / "gen_dbf.py";
        if (fs::exists(g)) return g.string();
        const fs::path g2 = p.parent_path() / "shared" / "bench-tables" / "gen_dbf.py";
        if (fs::exists(g2)) return g2.string();
    }
    if (fs::exists("/work/shared/bench-tables/gen_dbf.py")) return "/work/shared/bench-tables/gen_dbf.py";
    throw std::runtime_error("gen_dbf.py not found (../shared/bench-tables)");
}

// The folder holding t.dbf and its memo file of `rows` records of `kind`.
std::string SourceFolder(const std::string& kind, int rows) {
    const fs::path dir = fs::temp_directory_path() / ("bm-bench-maint-" + kind + "-" + std::to_string(rows));
    if (fs::exists(dir / "t.dbf")) return dir.string();
    fs::create_directories(dir);
    const std::string cmd = "/usr/bin/python3 '" + Generator() + "' --rows " + std::to_string(rows) + " --kind " +
                            kind + " --out '" + (dir / "t").string() + "' > /dev/null";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("failed: " + cmd);
    return dir.string();
}

double Seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Run(benchmark::State& state, const std::string& kind, const std::function<void(const std::string&)>& op) {
    const int rows = int(state.range(0));
    const std::string src = SourceFolder(kind, rows);
    const fs::path work = fs::temp_directory_path() / ("bm-bench-maint-work-" + std::to_string(::getpid()));
    double opTime = 0, cpTime = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(work);
        fs::create_directories(work);
        // The baseline: copying the table's files.
        cpTime += Seconds([&] {
            const std::string cmd = "cp '" + src + "'/t.* '" + work.string() + "'/";
            if (std::system(cmd.c_str()) != 0) throw std::runtime_error("cp failed");
        });
        state.ResumeTiming();
        opTime += Seconds([&] { op(work.string()); });
    }
    fs::remove_all(work);
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    state.counters["maxrss_kb"] = double(ru.ru_maxrss);
    state.counters["vs_cp"] = cpTime > 0 ? opTime / cpTime : 0;
    state.counters["rows"] = rows;
}

void BM_Pack(benchmark::State& state, const std::string& kind) {
    Run(state, kind, [](const std::string& folder) {
        auto t = OpenDBFTable(folder, "t.dbf");
        TDBFTableMaintenance(*t).PackTable(true, true);
    });
}

void BM_AddColumn(benchmark::State& state, const std::string& kind) {
    Run(state, kind, [](const std::string& folder) {
        auto t = OpenDBFTable(folder, "t.dbf");
        TTableMembers m;
        TColumnInfo c;
        c.Name = "EXTRA";
        c.DataType = "NUMERIC";
        c.Length = 10;
        c.Scale = 2;
        m.Columns.push_back(c);
        TDBFTableMaintenance(*t).AlterTableAddField(m);
    });
}

}  // namespace

BENCHMARK_CAPTURE(BM_Pack, vfp, std::string("vfp"))
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_Pack, d3, std::string("d3"))
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_AddColumn, vfp, std::string("vfp"))
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_AddColumn, d3, std::string("d3"))
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_MAIN();
