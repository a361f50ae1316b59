// Builds table and memo files byte by byte for tests, so that every fixture
// shows exactly the layout (or the damage) it is about. Nothing here uses
// the engine's own writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dbftest {

struct TRawField {
    std::string Name;
    char Type = 'C';
    int Length = 10;
    int Decimals = 0;
    uint8_t Flags = 0;        // Visual FoxPro descriptor flags
    int32_t AutoincNext = 0;  // Visual FoxPro / dBase 7 next autoincrement value
    uint8_t AutoincStep = 0;  // Visual FoxPro step
};

struct TRawTable {
    uint8_t Version = 0x03;
    uint8_t Flags = 0;
    uint8_t LangDrv = 0x03;
    bool DBase7 = false;  // 68-byte header, 48-byte descriptors
    std::vector<TRawField> Fields;
    std::vector<std::string> Records;  // whole records, deletion flag included
    int NumRecs = -1;                  // header count; -1 (only): the number of records
    bool Terminator = true;            // 0x0D after the descriptors
    int Backlink = 0;                  // bytes after the terminator (Visual FoxPro: 263)
    bool EofMarker = true;             // 0x1A after the records
    int RecLen = -1;                   // -1: 1 + the sum of the field lengths
    int DataOffset = -1;               // -1: computed

    int RecordLength() const {
        if (RecLen >= 0) return RecLen;
        int n = 1;
        for (const auto& f : Fields) n += f.Length;
        return n;
    }

    std::string Bytes() const {
        const int hs = DBase7 ? 68 : 32, fs = DBase7 ? 48 : 32;
        std::string out(size_t(hs), '\0');
        out[0] = char(Version);
        out[1] = 124;
        out[2] = 1;
        out[3] = 2;
        const int32_t n = NumRecs != -1 ? NumRecs : int32_t(Records.size());
        Put32(out, 4, uint32_t(n));
        const int dataOffset =
            DataOffset >= 0 ? DataOffset : hs + fs * int(Fields.size()) + (Terminator ? 1 : 0) + Backlink;
        out[8] = char(dataOffset & 0xFF);
        out[9] = char(dataOffset >> 8);
        const int recLen = RecordLength();
        out[10] = char(recLen & 0xFF);
        out[11] = char(recLen >> 8);
        out[28] = char(Flags);
        out[29] = char(LangDrv);
        if (DBase7) out.replace(32, 8, "DBWINUS0");
        int displacement = 1;
        for (const auto& f : Fields) {
            std::string d(size_t(fs), '\0');
            if (DBase7) {
                d.replace(0, f.Name.size(), f.Name);
                d[32] = f.Type;
                d[33] = char(f.Length);
                d[34] = char(f.Decimals);
                Put32(d, 42, uint32_t(f.AutoincNext));
            } else {
                d.replace(0, f.Name.size(), f.Name);
                d[11] = f.Type;
                if (Version == 0x30 || Version == 0x31 || Version == 0x32) Put32(d, 12, uint32_t(displacement));
                d[16] = char(f.Length);
                d[17] = char(f.Decimals);
                d[18] = char(f.Flags);
                Put32(d, 19, uint32_t(f.AutoincNext));
                d[23] = char(f.AutoincStep);
            }
            displacement += f.Length;
            out += d;
        }
        if (Terminator) out += '\r';
        out.append(size_t(Backlink), '\0');
        if (int(out.size()) < dataOffset) out.append(size_t(dataOffset - int(out.size())), '\0');
        out.resize(size_t(dataOffset));
        for (const auto& r : Records) out += r;
        if (EofMarker) out += '\x1A';
        return out;
    }

    static void Put32(std::string& s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
    }
};

// Text left-aligned in a field of `len` bytes.
inline std::string L(const std::string& s, size_t len) {
    std::string r = s.substr(0, len);
    r.append(len - r.size(), ' ');
    return r;
}
// Text right-aligned in a field of `len` bytes.
inline std::string R(const std::string& s, size_t len) {
    std::string r = s.substr(0, len);
    return std::string(len - r.size(), ' ') + r;
}
inline std::string LE32(uint32_t v) {
    std::string s(4, '\0');
    TRawTable::Put32(s, 0, v);
    return s;
}
inline std::string BE32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = char(v >> (8 * (3 - i)));
    return s;
}
inline std::string LE64(uint64_t v) { return LE32(uint32_t(v)) + LE32(uint32_t(v >> 32)); }
inline std::string BE64(uint64_t v) { return BE32(uint32_t(v >> 32)) + BE32(uint32_t(v)); }

// A dBase III memo file: header block, then each value followed by 0x1A 0x1A
// in 512-byte blocks. Returns the first block of each value in `blocks`.
inline std::string DBaseIIIMemo(const std::vector<std::string>& values, std::vector<int>* blocks = nullptr) {
    std::string out(512, '\0');
    for (const auto& v : values) {
        if (blocks) blocks->push_back(int(out.size() / 512));
        out += v;
        out += "\x1A\x1A";
        out.resize((out.size() + 511) / 512 * 512, '\0');
    }
    TRawTable::Put32(out, 0, uint32_t(out.size() / 512));
    return out;
}

// A FoxPro memo file with the given block size.
inline std::string FoxProMemo(const std::vector<std::string>& values, int blockSize, std::vector<int>* blocks = nullptr,
                              uint32_t recordType = 1) {
    std::string out(size_t(blockSize < 512 ? 512 : blockSize), '\0');
    for (const auto& v : values) {
        if (blocks) blocks->push_back(int(out.size() / size_t(blockSize)));
        out += BE32(recordType) + BE32(uint32_t(v.size())) + v;
        out.resize((out.size() + size_t(blockSize) - 1) / size_t(blockSize) * size_t(blockSize), '\0');
    }
    const std::string next = BE32(uint32_t(out.size() / size_t(blockSize)));
    out.replace(0, 4, next);
    out[6] = char(blockSize >> 8);
    out[7] = char(blockSize & 0xFF);
    return out;
}

}  // namespace dbftest
