// "select * from" a DBF table through the data access layer, next to the
// engine's own record walk over the same file. The table (C, N, N with
// decimals, D, L fields) is written once into a temporary folder; the row
// count is the benchmark's argument. Peak memory is reported as a counter so
// that runs over 100,000 and 1,000,000 rows show it does not grow.
#include "dal/UDBFConnection.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "dbf/UDBFTableFactory.h"

#include "BenchDbfTable.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using benchdbf::FolderFor;
using benchdbf::kRecLen;
using benchdbf::ReportMemory;

void BM_EngineRecordWalk(benchmark::State& state) {
    const int rows = int(state.range(0));
    const std::string dir = FolderFor(rows);
    for (auto _ : state) {
        auto t = OpenDBFTable(dir, "big.dbf", dfAuto, dpDefault, cmReadOnly);
        t->Open();
        TDBFValue v;
        size_t bytes = 0;
        for (t->First(); !t->EOF_(); t->Next()) {
            if (!t->ReadRecord()) break;
            for (int f = 0; f < t->FieldCount(); ++f) {
                t->ReadField(f, v);
                bytes += v.Bytes.size();
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.SetBytesProcessed(state.iterations() * int64_t(rows) * kRecLen);
    ReportMemory(state);
}

void BM_SelectStarThroughLayer(benchmark::State& state) {
    const int rows = int(state.range(0));
    const std::string dir = FolderFor(rows);
    RegisterDBFProvider();
    TUniConnection conn;
    conn.ProviderName = "DBF";
    conn.Database = dir;
    conn.SetSpecificOption("Direct=True");
    conn.SetSpecificOption("ConnectMode=cmReadOnly");
    conn.Open();
    for (auto _ : state) {
        TUniQuery q(&conn);
        q.SetSQL("select * from big");
        q.Open();
        size_t bytes = 0, n = 0;
        for (; !q.Eof(); q.Next(), ++n)
            for (size_t f = 0; f < q.FieldCount(); ++f) bytes += q.Field(f).AsString().size();
        if (n != size_t(rows)) state.SkipWithError("row count differs");
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.SetBytesProcessed(state.iterations() * int64_t(rows) * kRecLen);
    ReportMemory(state);
}

}  // namespace

BENCHMARK(BM_EngineRecordWalk)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectStarThroughLayer)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
