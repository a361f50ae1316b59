// Fuzz target: a tnsnames.ora text: its aliases, the descriptor of each, and
// each descriptor parsed into a connect target.
#include "oracle/UOraTnsNames.h"

#include <cstdint>
#include <stdexcept>
#include <string>

using namespace ora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        (void)ParseDescriptor(text);
    } catch (const std::exception&) {
    }
    try {
        for (const std::string& alias : ParseTnsAliases(text)) {
            try {
                const std::string d = FindTnsDescriptor(text, alias);
                (void)ParseDescriptor(d);
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
