// A small mutation driver for the fuzz targets, so that they run in the
// ordinary build and in CI without a fuzzing compiler: every target defines
// LLVMFuzzerTestOneInput (the libFuzzer entry, so the same file also builds
// with clang's -fsanitize=fuzzer), and this main feeds it the seed corpus and
// then mutated copies of it, drawn from a fixed seed.
//
//   fuzz_<target> [--seed N] [--runs N] [--max-len N] CORPUS_DIR|FILE...
//
// The same seed and run count give the same inputs, so a failure is
// reproducible: the input that was running is written to
// fuzz-<target>-crash.bin in the working folder before it runs (and removed
// afterwards), and a single file argument runs just that input.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

class TMutator {
public:
    explicit TMutator(uint64_t seed) : FRng(seed) {}

    std::string Mutate(std::string s, const std::vector<std::string>& corpus, size_t maxLen) {
        const int steps = 1 + int(Below(6));
        for (int k = 0; k < steps; ++k) Step(s, corpus);
        if (s.size() > maxLen) s.resize(maxLen);
        return s;
    }

private:
    uint64_t Below(uint64_t n) { return n ? std::uniform_int_distribution<uint64_t>(0, n - 1)(FRng) : 0; }

    void Step(std::string& s, const std::vector<std::string>& corpus) {
        static const uint8_t interesting[] = {0x00, 0x01, 0x0D, 0x1A, 0x20, 0x2A, 0x7F, 0x80,
                                              0xFE, 0xFF, '0',  '9',  '(',  ')',  '=',  '['};
        switch (Below(10)) {
            case 0:  // flip a bit
                if (!s.empty()) s[Below(s.size())] ^= char(1u << Below(8));
                break;
            case 1:  // random byte
                if (!s.empty()) s[Below(s.size())] = char(Below(256));
                break;
            case 2:  // interesting byte
                if (!s.empty()) s[Below(s.size())] = char(interesting[Below(sizeof interesting)]);
                break;
            case 3: {  // interesting 32-bit value, either byte order
                if (s.size() < 4) break;
                static const uint32_t values[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF, 0x10000, 512, 64};
                uint32_t v = values[Below(sizeof values / sizeof values[0])];
                const size_t at = Below(s.size() - 3);
                const bool big = Below(2);
                for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * (big ? 3 - i : i)));
                break;
            }
            case 4:  // erase a range
                if (!s.empty()) {
                    const size_t at = Below(s.size());
                    s.erase(at, 1 + Below(std::min<size_t>(64, s.size() - at)));
                }
                break;
            case 5: {  // duplicate a range
                if (s.empty()) break;
                const size_t at = Below(s.size());
                const size_t n = 1 + Below(std::min<size_t>(128, s.size() - at));
                s.insert(Below(s.size() + 1), s.substr(at, n));
                break;
            }
            case 6:  // insert random bytes
                for (uint64_t i = 0, n = 1 + Below(8); i < n; ++i)
                    s.insert(s.begin() + Below(s.size() + 1), char(Below(256)));
                break;
            case 7:  // cut the tail
                if (!s.empty()) s.resize(Below(s.size()));
                break;
            case 8: {  // splice with another corpus entry
                if (corpus.empty()) break;
                const std::string& o = corpus[Below(corpus.size())];
                if (o.empty()) break;
                const size_t at = Below(std::min(s.size(), o.size()) + 1);
                s = s.substr(0, at) + o.substr(std::min(at, o.size()));
                break;
            }
            default: {  // arithmetic on a byte
                if (s.empty()) break;
                char& c = s[Below(s.size())];
                c = char(uint8_t(c) + uint8_t(Below(2) ? 1 + Below(8) : 256 - 1 - Below(8)));
                break;
            }
        }
    }

    std::mt19937_64 FRng;
};

}  // namespace

int main(int argc, char** argv) {
    uint64_t seed = 1;
    long runs = 1000;
    size_t maxLen = 64 * 1024;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seed" && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--runs" && i + 1 < argc) runs = std::strtol(argv[++i], nullptr, 10);
        else if (a == "--max-len" && i + 1 < argc) maxLen = std::strtoull(argv[++i], nullptr, 10);
        else inputs.push_back(a);
    }
    std::vector<std::string> corpus;
    for (const fs::path& p : inputs) {
        if (fs::is_directory(p)) {
            std::vector<fs::path> files;
            for (const auto& e : fs::directory_iterator(p))
                if (e.is_regular_file()) files.push_back(e.path());
            std::sort(files.begin(), files.end());  // a fixed order keeps runs reproducible
            for (const fs::path& f : files) corpus.push_back(ReadAll(f));
        } else if (fs::is_regular_file(p)) {
            corpus.push_back(ReadAll(p));
        } else {
            std::cerr << "no such corpus: " << p << "\n";
            return 2;
        }
    }
    if (corpus.empty()) corpus.emplace_back();
    const std::string name = fs::path(argv[0]).filename().string();
    const std::string crashFile = name + "-crash.bin";
    auto runOne = [&](const std::string& input) {
        WriteAll(crashFile, input);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    };
    for (const std::string& c : corpus) runOne(c);
    // A single file given: reproduce that input only.
    if (inputs.size() == 1 && fs::is_regular_file(inputs[0])) {
        std::remove(crashFile.c_str());
        return 0;
    }
    TMutator mutator(seed);
    std::mt19937_64 pick(seed ^ 0x9E3779B97F4A7C15ULL);
    for (long r = 0; r < runs; ++r) {
        const std::string& base = corpus[std::uniform_int_distribution<size_t>(0, corpus.size() - 1)(pick)];
        runOne(mutator.Mutate(base, corpus, maxLen));
    }
    std::remove(crashFile.c_str());
    std::cout << name << ": " << corpus.size() << " seeds, " << runs << " mutated inputs (seed " << seed
              << "), no crash\n";
    return 0;
}
