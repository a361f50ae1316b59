// Date value preparation over a column of one million date texts: with the
// column's fixed mask (the normal path of a conversion), with detection per
// record, and the detection alone.
#include "db/UOracleDateFormatParser.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Builds the million texts once, on first call, and keeps them for every benchmark in the process,
// so generating them is never timed. Example: i = 61 gives day 6, month 2, year 2011, 13:01:01, so
// "06.02.2011 13:01:01".
const std::vector<std::string>& Column() {
    static const std::vector<std::string> values = [] {
        std::vector<std::string> v;
        v.reserve(1000000);
        char buf[32];
        for (int i = 0; i < 1000000; ++i) {
            // Each text is 19 characters plus the terminator, well inside the 32-byte buffer.
            std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", i % 28 + 1, i % 12 + 1, 1950 + i % 70,
                          i % 24, i % 60, (i / 60) % 60);
            v.emplace_back(buf);
        }
        return v;
    }();
    return values;
}

void PrepareColumn(benchmark::State& state, const std::string& mask) {
    const auto& column = Column();
    TOracleDateFormatParser parser{TLocaleFormatSettings{}};
    size_t bytes = 0;
    for (auto _ : state) {
        // Summing the result sizes into bytes gives the loop an observable result, so the
        // optimizer cannot drop the calls.
        for (const std::string& value : column) bytes += parser.PrepareDateValue(value, mask).size();
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * column.size());
}

void BM_PrepareWithColumnMask(benchmark::State& state) { PrepareColumn(state, "DD.MM.YYYY HH24:MI:SS"); }
// Same loop with only the mask text changed, so the two timings differ only by how the parser
// handles that mask.
void BM_PrepareDetectPerRecord(benchmark::State& state) { PrepareColumn(state, "detect per record"); }

void BM_DetectFormat(benchmark::State& state) {
    const auto& column = Column();
    TOracleDateFormatParser parser{TLocaleFormatSettings{}};
    size_t n = 0;
    for (auto _ : state) {
        // Only format detection runs here, with no value preparation.
        for (const std::string& value : column) n += parser.DetectFormat(value).size();
    }
    benchmark::DoNotOptimize(n);
    state.SetItemsProcessed(state.iterations() * column.size());
}

}  // namespace

BENCHMARK(BM_PrepareWithColumnMask)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareDetectPerRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectFormat)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
