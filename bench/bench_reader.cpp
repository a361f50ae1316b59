// A DBF table read through the conversion's database reader (TUniDBReader:
// open with its count statement, every value as text). The table (C, N, N
// with decimals, D, L fields) is written once into a temporary folder; the
// row count is the benchmark's argument. Peak memory is reported as a counter
// so that runs over 100,000 and 1,000,000 rows show it does not grow.
#include "dal/UDBFConnection.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "app/UClassRegistry.h"
#include "app/UConvertGlobalStore.h"
#include "engine/UDBFDBHelper.h"
#include "engine/UUniDBReader.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const int kRecLen = 1 + 30 + 12 + 14 + 8 + 1;

std::string FolderFor(int rows) {
    const fs::path dir = fs::temp_directory_path() / ("bm-bench-reader-" + std::to_string(rows));
    const fs::path file = dir / "big.dbf";
    if (fs::exists(file)) return dir.string();
    fs::create_directories(dir);
    std::ofstream out(file, std::ios::binary);
    const struct Field {
        const char* Name;
        char Type;
        int Len, Dec;
    } fields[] = {{"NAME", 'C', 30, 0}, {"ID", 'N', 12, 0}, {"AMOUNT", 'N', 14, 2}, {"BORN", 'D', 8, 0}, {"OK", 'L', 1, 0}};
    const int headerLen = 32 + 32 * 5 + 1;
    unsigned char h[32] = {0x03, 126, 1, 1};
    std::memcpy(h + 4, &rows, 4);
    h[8] = headerLen & 0xFF;
    h[9] = headerLen >> 8;
    h[10] = kRecLen & 0xFF;
    h[11] = kRecLen >> 8;
    h[29] = 0x03;
    out.write(reinterpret_cast<char*>(h), 32);
    for (const Field& f : fields) {
        unsigned char d[32] = {};
        std::strncpy(reinterpret_cast<char*>(d), f.Name, 10);
        d[11] = f.Type;
        d[16] = f.Len;
        d[17] = f.Dec;
        out.write(reinterpret_cast<char*>(d), 32);
    }
    out.put('\r');
    char rec[kRecLen + 1];
    for (int i = 0; i < rows; ++i) {
        std::snprintf(rec, sizeof rec, " %-30s%12d%14.2f%04d%02d%02d%c", ("Customer number " + std::to_string(i)).c_str(),
                      i, i * 1.25 - 5000, 1950 + i % 70, i % 12 + 1, i % 28 + 1, i % 2 ? 'T' : 'F');
        out.write(rec, kRecLen);
    }
    out.put('\x1A');
    return dir.string();
}

void ReportMemory(benchmark::State& state) {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["peak_rss_MB"] = double(ru.ru_maxrss) / 1024.0;
}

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
