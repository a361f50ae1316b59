// A DBF table read through the conversion's database reader (TUniDBReader:
// open with its count statement, every value as text). The table (C, N, N
// with decimals, D, L fields) is written once into a temporary folder; the
// row count is the benchmark's argument. Peak memory is reported as a counter
// so that runs over 100,000 and 1,000,000 rows show it does not grow.
#include "dal/UDBFConnection.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "core/UClassRegistry.h"
#include "core/UConvertGlobalStore.h"
#include "engine/UDBFDBHelper.h"
#include "db/UUniDBReader.h"

#include "BenchDbfTable.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using benchdbf::FolderFor;
using benchdbf::kRecLen;
using benchdbf::ReportMemory;

void BM_UniDBReaderTable(benchmark::State& state) {
    const int rows = int(state.range(0));
    const std::string dir = FolderFor(rows);
    RegisterDBFProvider();
    if (!IsClassRegistered("UDBFDBHelper.TDBFDBHelper")) RegisterClassType<TDBFDBHelper>("UDBFDBHelper");
    SetGlobalUseStandardDateTimeText(true);
    TUniConnection conn;
    conn.ProviderName = "DBF";
    conn.Database = dir;
    conn.SetSpecificOption("Direct=True");
    conn.SetSpecificOption("ConnectMode=cmReadOnly");
    conn.Open();
    TUniDBReader reader;
    reader.SetConnection(&conn);
    reader.SetFetchRows(50);
    reader.SourceType = "Table";
    reader.TableName = "big";
    for (auto _ : state) {
        reader.SQL = "select * from [big]";
        reader.Open();
        reader.GotoIndex(1);
        if (reader.GetRecordCount() != rows) state.SkipWithError("record count differs");
        size_t bytes = 0, n = 0;
        for (; reader.HasNext(); reader.Next(), ++n)
            for (int f = 0; f < reader.GetFieldCount(); ++f) bytes += reader.GetValue(f).size();
        reader.Close();
        if (n != size_t(rows)) state.SkipWithError("row count differs");
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * rows);
    ReportMemory(state);
}

}  // namespace

BENCHMARK(BM_UniDBReaderTable)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
