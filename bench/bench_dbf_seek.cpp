// A seek by key against the full scan, through the data access layer: the
// shared benchmark table (ID N(12,0) holding 0 .. rows - 1) with a dBase III
// NDX file on ID named after it, so that "where ID = k" is answered through
// the index, and the same condition hidden from it ("(ID + 0) = k"), which
// reads every record. Both return the one row; the row count is the
// argument. Run: bench_dbf_seek --benchmark_filter='/1000000$'.
#include "dal/UDBFConnection.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"

#include "BenchDbfTable.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kBlock = 512;
constexpr int kGroup = 16;                        // child, record number, 8-byte key
constexpr int kPerBlock = (kBlock - 4) / kGroup;  // 31

void Put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// An NDX file on ID of the benchmark table (ID = record number - 1, so the
// records are in key order): leaves, then interior levels whose keys are the
// highest key of each child.
void WriteIdIndex(const std::string& file, int rows) {
    std::vector<std::string> blocks(1);
    struct TChild {
        uint32_t Block;
        double High;
    };
    std::vector<TChild> level;
    for (int start = 0; start < std::max(rows, 1); start += kPerBlock) {
        std::string b(kBlock, '\0');
        const int n = std::min(kPerBlock, rows - start);
        Put32(b, 0, uint32_t(std::max(n, 0)));
        for (int i = 0; i < n; ++i) {
            const double key = start + i;
            Put32(b, size_t(4 + i * kGroup + 4), uint32_t(start + i + 1));
            std::memcpy(&b[size_t(4 + i * kGroup + 8)], &key, 8);
        }
        blocks.push_back(b);
        level.push_back({uint32_t(blocks.size() - 1), double(start + std::max(n, 1) - 1)});
    }
    while (level.size() > 1) {
        std::vector<TChild> upper;
        for (size_t start = 0; start < level.size(); start += kPerBlock) {
            const size_t n = std::min(size_t(kPerBlock), level.size() - start);
            if (n == 1) {
                upper.push_back(level[start]);
                continue;
            }
            std::string b(kBlock, '\0');
            Put32(b, 0, uint32_t(n - 1));
            for (size_t i = 0; i < n; ++i) {
                Put32(b, 4 + i * kGroup, level[start + i].Block);
                if (i + 1 < n) std::memcpy(&b[4 + i * kGroup + 8], &level[start + i].High, 8);
            }
            blocks.push_back(b);
            upper.push_back({uint32_t(blocks.size() - 1), level[start + n - 1].High});
        }
        level = upper;
    }
    std::string h(kBlock, '\0');
    Put32(h, 0, level[0].Block);
    Put32(h, 4, uint32_t(blocks.size()));
    h[12] = 8;          // key length
    h[14] = kPerBlock;  // keys per block
    h[16] = 1;          // numeric key
    h[18] = kGroup;     // entry length
    std::memcpy(&h[24], "ID", 2);
    blocks[0] = h;
    std::ofstream out(file, std::ios::binary);
    for (const std::string& b : blocks) out.write(b.data(), kBlock);
    if (!out) throw std::runtime_error("cannot write " + file);
}

std::string IndexedFolderFor(int rows) {
    const fs::path dir = fs::temp_directory_path() / ("bm-bench-seek-" + std::to_string(rows));
    if (fs::exists(dir / "big.ndx")) return dir.string();
    fs::create_directories(dir);
    fs::copy_file(fs::path(benchdbf::FolderFor(rows)) / "big.dbf", dir / "big.dbf",
                  fs::copy_options::overwrite_existing);
    WriteIdIndex((dir / "big.ndx").string(), rows);
    return dir.string();
}

void Query(benchmark::State& state, const std::string& condition) {
    const int rows = int(state.range(0));
    TUniConnection c;
    RegisterDBFProvider();
    c.ProviderName = "DBF";
    c.Database = IndexedFolderFor(rows);
    c.SetSpecificOption("Direct=True");
    c.SetSpecificOption("ConnectMode=cmReadOnly");
    c.Open();
    int64_t k = 7;
    for (auto _ : state) {
        k = (k * 7919 + 13) % rows;
        TUniQuery q(&c);
        q.SetSQL("select * from big where " + condition + " = " + std::to_string(k));
        q.Open();
        int found = 0;
        for (; !q.Eof(); q.Next()) ++found;
        if (found != 1) state.SkipWithError("the key did not give exactly one row");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SeekByKeyThroughTheIndex(benchmark::State& state) { Query(state, "ID"); }
void BM_SameKeyByFullScan(benchmark::State& state) { Query(state, "(ID + 0)"); }

BENCHMARK(BM_SeekByKeyThroughTheIndex)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameKeyByFullScan)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
