// Reads index files through Debian's XBase::Index (Perl, via
// tests/dbf/xbase_index_dump.pl), the independent reader the index tests
// compare the engine's tags with: per tag its entries (record number and
// text key) in key order, or the reader's error.
#pragma once

#include "support/TestSupport.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace dbftest {

inline bool PerlXBaseIndexPresent() {
    static const bool have = std::system("perl -MXBase::Index -e 1 >/dev/null 2>&1") == 0;
    return have;
}

struct TPerlTag {
    std::string error;
    std::vector<std::pair<uint32_t, std::string>> entries;
};

// specs name the tags to dump, as the script takes them.
inline std::map<std::string, TPerlTag> PerlDump(const std::string& file, const std::vector<std::string>& specs) {
    std::string cmd = "perl '" + bmtest::SourceDir() + "/tests/dbf/xbase_index_dump.pl' '" + file + "'";
    for (const auto& s : specs) cmd += " '" + s + "'";
    std::istringstream in(bmtest::CommandOutput(cmd + " 2>&1"));
    std::map<std::string, TPerlTag> out;
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.rfind("TAG ", 0) == 0) {
            current = line.substr(4);
            out[current];
        } else if (line.rfind("ERROR ", 0) == 0) {
            out[current].error = line.substr(6);
        } else if (line != "END" && !current.empty()) {
            const size_t tab = line.find('\t');
            if (tab == std::string::npos) {
                out[current].error += line;
                continue;
            }
            out[current].entries.emplace_back(uint32_t(std::stoul(line.substr(0, tab))), line.substr(tab + 1));
        }
    }
    return out;
}

// The text without trailing blanks and NUL bytes.
inline std::string RTrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
    return s;
}

}  // namespace dbftest
