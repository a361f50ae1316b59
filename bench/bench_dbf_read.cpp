// Sequential reading of a dBase III table with C, N, D, L and M fields
// (every 100th record has a memo), 100 000 and 1 000 000 records: the
// engine's walk that decodes every value of every record, next to a raw walk
// that only reads the records with fread. The tables are written once per
// run, as raw bytes, into a temporary folder that is removed at exit.
// Counters: rows/s (items), MB/s (bytes of records), and the process's peak
// resident size, which must not depend on the table size (run the two sizes
// in separate processes with --benchmark_filter to compare it).
// With BM_DBF_FILE naming a table (its memo file beside it), the benchmark
// EngineReadFile reads every live record of that table, every field and memo
// decoded to text, as the side-by-side comparison (bench/side_by_side.py)
// measures it.
#include "dbf/UDBFTableFactory.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const int kRecLen = 1 + 20 + 12 + 8 + 1 + 10;
const int kHeader = 32 + 5 * 32 + 1;

class TBenchTables {
public:
    ~TBenchTables() {
        std::error_code ec;
        if (!FDir.empty()) fs::remove_all(FDir, ec);
    }

    // The folder holding the table "t<rows>.dbf" (with its ".dbt").
    const std::string& Folder(int rows) {
        if (FDir.empty()) {
            std::string tmpl = (fs::temp_directory_path() / "bm-bench-dbf-XXXXXX").string();
            if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
            FDir = tmpl;
        }
        if (!FMade[rows]) {
            Make(rows);
            FMade[rows] = true;
        }
        return FDir;
    }

private:
    static void Put32(char* p, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[i] = char(v >> (8 * i));
    }

    void Make(int rows) {
        const std::string base = FDir + "/t" + std::to_string(rows);
        FILE* dbf = std::fopen((base + ".dbf").c_str(), "wb");
        FILE* dbt = std::fopen((base + ".dbt").c_str(), "wb");
        if (!dbf || !dbt) throw std::runtime_error("cannot create the benchmark table");
        std::vector<char> buf(size_t(1) << 20);
        std::setvbuf(dbf, buf.data(), _IOFBF, buf.size());

        char h[32] = {};
        h[0] = char(0x83);
        h[1] = 124;
        h[2] = 1;
        h[3] = 1;
        Put32(h + 4, uint32_t(rows));
        h[8] = char(kHeader & 0xFF);
        h[9] = char(kHeader >> 8);
        h[10] = char(kRecLen & 0xFF);
        h[11] = char(kRecLen >> 8);
        h[29] = 0x03;
        std::fwrite(h, 1, 32, dbf);
        const struct {
            const char* name;
            char type;
            int len, dec;
        } fields[] = {{"NAME", 'C', 20, 0},
                      {"AMOUNT", 'N', 12, 2},
                      {"BORN", 'D', 8, 0},
                      {"OK", 'L', 1, 0},
                      {"NOTES", 'M', 10, 0}};
        for (const auto& f : fields) {
            char d[32] = {};
            std::memcpy(d, f.name, std::strlen(f.name));
            d[11] = f.type;
            d[16] = char(f.len);
            d[17] = char(f.dec);
            std::fwrite(d, 1, 32, dbf);
        }
        std::fputc(0x0D, dbf);

        std::vector<char> memoBlock(512, 0);
        std::fwrite(memoBlock.data(), 1, 512, dbt);
        uint32_t nextBlock = 1;
        char rec[kRecLen + 1];
        for (int i = 0; i < rows; ++i) {
            std::snprintf(rec, sizeof rec, " %-20.20s%12.2f%04d%02d%02d%c", ("Name " + std::to_string(i)).c_str(),
                          (i % 2000003) * 1.25 - 1000000.0, 1950 + i % 70, i % 12 + 1, i % 28 + 1, "TF "[i % 3]);
            if (i % 100 == 0) {
                std::snprintf(rec + kRecLen - 10, 11, "%10u", nextBlock);
                std::memset(memoBlock.data(), 0, 512);
                const int n = std::snprintf(memoBlock.data(), 400, "Memo text of record %d, a few words long.", i);
                memoBlock[size_t(n)] = 0x1A;
                memoBlock[size_t(n) + 1] = 0x1A;
                std::fwrite(memoBlock.data(), 1, 512, dbt);
                ++nextBlock;
            } else {
                std::memset(rec + kRecLen - 10, ' ', 10);
            }
            std::fwrite(rec, 1, kRecLen, dbf);
        }
        std::fputc(0x1A, dbf);
        std::fclose(dbf);
        char next[4];
        Put32(next, nextBlock);
        std::fseek(dbt, 0, SEEK_SET);
        std::fwrite(next, 1, 4, dbt);
        std::fclose(dbt);
    }

    std::string FDir;
    std::map<int, bool> FMade;
};

TBenchTables& Tables() {
    static TBenchTables tables;
    return tables;
}

void ReportCounters(benchmark::State& state, int64_t rows) {
    state.SetItemsProcessed(state.iterations() * rows);
    state.SetBytesProcessed(state.iterations() * rows * kRecLen);
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    state.counters["maxrss_kb"] = double(ru.ru_maxrss);
}

void BM_EngineSequentialRead(benchmark::State& state) {
    const int rows = int(state.range(0));
    const std::string& folder = Tables().Folder(rows);
    const std::string name = "t" + std::to_string(rows) + ".dbf";
    size_t check = 0;
    for (auto _ : state) {
        auto t = OpenDBFTable(folder, name, dfAuto, dpDefault, cmReadOnly);
        t->Open();
        TDBFValue v;
        const int fields = t->FieldCount();
        for (t->First(); !t->EOF_(); t->Next()) {
            if (!t->ReadRecord()) break;
            for (int f = 0; f < fields; ++f) {
                t->ReadField(f, v);
                check += v.AsText().size();
            }
        }
    }
    benchmark::DoNotOptimize(check);
    ReportCounters(state, rows);
}

void BM_RawRecordWalk(benchmark::State& state) {
    const int rows = int(state.range(0));
    const std::string path = Tables().Folder(rows) + "/t" + std::to_string(rows) + ".dbf";
    size_t check = 0;
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        std::fseek(f, kHeader, SEEK_SET);
        char rec[kRecLen];
        for (int i = 0; i < rows; ++i) {
            if (std::fread(rec, 1, kRecLen, f) != size_t(kRecLen)) break;
            check += size_t(rec[0] == '*');
        }
        std::fclose(f);
    }
    benchmark::DoNotOptimize(check);
    ReportCounters(state, rows);
}

void BM_EngineReadFile(benchmark::State& state, const std::string& path) {
    const fs::path p(path);
    size_t check = 0;
    int64_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        auto t = OpenDBFTable(p.parent_path().string(), p.filename().string(), dfAuto, dpDefault, cmReadOnly);
        t->Open();
        TDBFValue v;
        const int fields = t->FieldCount();
        for (t->First(); !t->EOF_(); t->Next()) {
            if (!t->ReadRecord()) break;
            if (t->RecordDeleted()) continue;
            ++rows;
            for (int f = 0; f < fields; ++f) {
                t->ReadField(f, v);
                // Strings and numerics hold their text already.
                check += v.Kind == vkString || v.Kind == vkNumeric ? v.Bytes.size() : v.AsText().size();
            }
        }
    }
    benchmark::DoNotOptimize(check);
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["text_bytes"] = double(check) / double(state.iterations());
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    state.counters["maxrss_kb"] = double(ru.ru_maxrss);
}

}  // namespace

BENCHMARK(BM_EngineSequentialRead)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRecordWalk)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (const char* file = std::getenv("BM_DBF_FILE"); file && *file)
        benchmark::RegisterBenchmark("EngineReadFile", BM_EngineReadFile, std::string(file))
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
