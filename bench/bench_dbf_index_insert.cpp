// Bulk insert into a DBF table whose structural index has two tags kept up
// to date (a text and a numeric tag), against the same insert into the same
// table without an index file. The counter vs_plain is the indexed time over
// the plain time (same rows, same process); keys_per_s counts tag entries
// written per second. Rows arrive in random key order, the harder case:
//   bench_dbf_index_insert --benchmark_filter='BM_IndexedInsert/cdx/1000000'
#include "dbf/UDBFIndexFile.h"
#include "dbf/UDBFTableFactory.h"
#include "dbf/UDBFTableMaintenance.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

double Seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A fresh table T (NAME C(20), NUM N(10,0)) in `folder`, with the two tags
// when `indexed`; opened exclusively.
std::unique_ptr<TDBFDBase> MakeTable(const std::string& folder, TDBFFormat format, bool indexed) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        auto t = CreateDBFTable(format, folder, "T.DBF", dpWesternEuropeanANSI, cmExclusive);
        TTableMembers m;
        m.Columns = {{"NAME", "CHAR", false, "", 20, 0, true}, {"NUM", "NUMERIC", false, "", 10, 0, true}};
        if (indexed) {
            m.Constraints.push_back({0, "NAME", {{0, false}}});
            m.Constraints.push_back({0, "NUM", {{1, false}}});
        }
        TDBFTableMaintenance(*t).CreateTable(m);
    }
    auto t = OpenDBFTable(folder, "T.DBF", format, dpWesternEuropeanANSI, cmExclusive);
    t->Open();
    if (indexed != t->HasStructuralIndexFile()) throw std::runtime_error("the index file is not as asked");
    return t;
}

void Insert(TDBFDBase& t, int rows) {
    std::mt19937 rng(42);
    char name[32];
    std::vector<TVirtualValue> v(size_t(t.FieldCount()));
    for (int i = 0; i < rows; ++i) {
        const unsigned k = rng();
        std::snprintf(name, sizeof name, "N%08X%u", k, unsigned(i) % 97);
        v[0] = TVirtualValue::String(name);
        v[1] = TVirtualValue::Integer(int64_t(k % 100000000));
        t.InsertRecord(v);
    }
}

void BM_IndexedInsert(benchmark::State& state, TDBFFormat format) {
    const int rows = int(state.range(0));
    const std::string folder = (fs::temp_directory_path() / "bm-bench-index-insert").string();
    double indexed = 0, plain = 0;
    for (auto _ : state) {
        {
            auto t = MakeTable(folder + "/plain", format, false);
            plain += Seconds([&] { Insert(*t, rows); });
        }
        {
            auto t = MakeTable(folder + "/indexed", format, true);
            indexed += Seconds([&] {
                Insert(*t, rows);
                t->Close();
            });
        }
        state.SetIterationTime(indexed);
    }
    state.counters["vs_plain"] = indexed / plain;
    state.counters["keys_per_s"] =
        benchmark::Counter(2.0 * rows * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["plain_s"] = plain / double(state.iterations());
    fs::remove_all(folder);
}

}  // namespace

BENCHMARK_CAPTURE(BM_IndexedInsert, cdx, dfVisualFoxPro)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_IndexedInsert, mdx, dfdBaseIV)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseManualTime();

BENCHMARK_MAIN();
