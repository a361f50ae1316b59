// Fuzz target: a memo file read through a small table of one of four memo
// kinds. Input: byte 0 chooses the kind (dBase III, dBase IV, FoxPro, Visual
// FoxPro), bytes 1-8 the block numbers of two records' references, the rest
// is the memo file.
#include "FuzzSupport.h"
#include "dbf/UDBFTableFactory.h"
#include "dbf/UDBFWarnings.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Little-endian bytes of v, lowest first; for example 2 becomes 02 00 00 00.
std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = char(v >> (8 * i));
    return s;
}

// A table with the fields ID N(3) and NOTES (memo) holding two records.
std::string Table(uint8_t version, uint8_t flags, bool binaryRef, int refLen, uint32_t b1, uint32_t b2) {
    // Deletion flag, the 3-character ID and the memo reference; refLen 10 gives 14 bytes.
    const int recLen = 1 + 3 + refLen;
    std::string h(32, '\0');
    h[0] = char(version);
    h[1] = 124;
    h[2] = 1;
    h[3] = 1;
    std::memcpy(&h[4], Le32(2).data(), 4);
    // A 32-byte header, two 32-byte field descriptors and the terminator byte make 97. Version
    // 0x30 adds a 263-byte block after the terminator, giving 360.
    const int dataOffset = 32 + 64 + 1 + (version == 0x30 ? 263 : 0);
    h[8] = char(dataOffset & 0xFF);
    h[9] = char(dataOffset >> 8);
    h[10] = char(recLen);
    h[11] = 0;
    h[28] = char(flags);
    h[29] = 0x03;
    auto field = [&](const char* name, char type, int len, int displacement) {
        std::string d(32, '\0');
        std::memcpy(&d[0], name, std::strlen(name));
        d[11] = type;
        // Only version 0x30 descriptors carry the field's displacement within the record.
        if (version == 0x30) std::memcpy(&d[12], Le32(uint32_t(displacement)).data(), 4);
        d[16] = char(len);
        return d;
    };
    std::string out = h + field("ID", 'N', 3, 1) + field("NOTES", 'M', refLen, 4) + "\r";
    if (version == 0x30) out += std::string(263, '\0');
    auto ref = [&](uint32_t block) {
        if (binaryRef) return Le32(block);
        std::string t = std::to_string(block);
        // Text references are right-aligned in refLen columns. The callers' modulo 100000 keeps
        // them at five digits at most, so the padding never goes negative.
        return std::string(size_t(refLen) - t.size(), ' ') + t;
    };
    // Each record is a space deletion flag, then the ID "1" or "2" padded to three characters.
    // 0x1A ends the data.
    out += "   1" + ref(b1) + "   2" + ref(b2) + "\x1A";
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static initialiser installs the silent warning handler once per process, not once per
    // input.
    static const bool quiet = (SetDBFWarningHandler([](const std::string&) {}), true);
    (void)quiet;
    // Byte 0 and the two 4-byte block numbers must all be present; shorter inputs are skipped.
    if (size < 9) return 0;
    uint32_t b1 = 0, b2 = 0;
    for (int i = 0; i < 4; ++i) {
        b1 |= uint32_t(data[1 + i]) << (8 * i);
        b2 |= uint32_t(data[5 + i]) << (8 * i);
    }
    std::string table, memoExt = ".dbt";
    switch (data[0] % 4) {
        // The binary references of the default case take the full 32-bit block numbers unreduced.
        case 0: table = Table(0x83, 0, false, 10, b1 % 100000, b2 % 100000); break;
        case 1: table = Table(0x8B, 0, false, 10, b1 % 100000, b2 % 100000); break;
        case 2:
            table = Table(0xF5, 0x02, false, 10, b1 % 100000, b2 % 100000);
            memoExt = ".fpt";
            break;
        default:
            table = Table(0x30, 0x02, true, 4, b1, b2);
            memoExt = ".fpt";
            break;
    }
    fuzzsupport::WriteScratch("m.dbf", table.data(), table.size());
    // The memo file shares the table's base name, with the extension of the chosen kind.
    fuzzsupport::WriteScratch("m" + memoExt, data + 9, size - 9);
    try {
        auto t = OpenDBFTable(fuzzsupport::ScratchDir(), "m.dbf", dfAuto, dpDefault, cmReadOnly);
        t->Open();
        TDBFValue v;
        for (t->First(); !t->EOF_(); t->Next()) {
            // A failed record read ends the walk. A failing field only skips that record's value,
            // so later records still run.
            if (!t->ReadRecord()) break;
            try {
                t->ReadField(1, v);
                (void)v.AsText();
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
