// The DBF table the reading benchmarks share: C, N, N with decimals, D and L
// fields, written once per row count into a temporary folder (kept between
// runs), and the peak-memory counter that shows memory does not grow with it.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace benchdbf {

inline constexpr int kRecLen = 1 + 30 + 12 + 14 + 8 + 1;

// The folder holding big.dbf with `rows` records.
inline std::string FolderFor(int rows) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("bm-bench-dbf-" + std::to_string(rows));
    const fs::path file = dir / "big.dbf";
    if (fs::exists(file)) return dir.string();
    fs::create_directories(dir);
    std::ofstream out(file, std::ios::binary);
    const struct Field {
        const char* Name;
        char Type;
        int Len, Dec;
    } fields[] = {
        {"NAME", 'C', 30, 0}, {"ID", 'N', 12, 0}, {"AMOUNT", 'N', 14, 2}, {"BORN", 'D', 8, 0}, {"OK", 'L', 1, 0}};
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
        std::snprintf(rec, sizeof rec, " %-30s%12d%14.2f%04d%02d%02d%c",
                      ("Customer number " + std::to_string(i)).c_str(), i, i * 1.25 - 5000, 1950 + i % 70, i % 12 + 1,
                      i % 28 + 1, i % 2 ? 'T' : 'F');
        out.write(rec, kRecLen);
    }
    out.put('\x1A');
    return dir.string();
}

inline void ReportMemory(benchmark::State& state) {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["peak_rss_MB"] = double(ru.ru_maxrss) / 1024.0;
}

}  // namespace benchdbf
