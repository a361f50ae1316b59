/*
 * Reads and writes dBase 7 tables: a 68-byte header, 48-byte field descriptors and the field types
 * + (autoincrement), I (integer), @ (timestamp) and W, on top of the dBase IV rules. Open also
 * reads the property area that follows the descriptors into FConstraints. DescribeField later
 * turns those entries into required flags and default values, decoded by GetPropValue from bytes
 * read at FPropDataOffs. So DescribeField needs the table to have been opened. The code page falls
 * back to the language driver name stored in the header when the driver byte names none.
 */
#include "dbf/UDBFDBaseVII.h"

#include <cctype>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {
// Milliseconds of 0001-01-01 00:00 counted from 1899-12-30.
const int64_t kYearOneMs = DaysFromCivil(1, 1, 1) * 86400000LL;
}

TDBFDBaseVII::TDBFDBaseVII(const std::string& database, const std::string& tableName, TDBFCodePage codePage,
                           TDBFConnectMode connectMode, TDBFIndexKind indexOnReading)
    : TDBFDBaseIV(database, tableName, codePage, connectMode, indexOnReading) {
    FDBFFormat = dfdBaseVII;
    // The header is 68 bytes, with a language driver name at offset 32, and descriptors are 48
    // bytes. The autoincrement counter at descriptor offset 42 relies on this layout.
    FHeaderSize = 68;
    FFieldSize = 48;
}

bool TDBFDBaseVII::IsFieldTypeAllowed(char c) const {
    return TDBFDBaseIV::IsFieldTypeAllowed(c) || c == '+' || c == '@' || c == 'I' || c == 'W';
}

bool TDBFDBaseVII::IsFieldTypeIndexable(char c) const {
    return TDBFDBaseIV::IsFieldTypeIndexable(c) || c == '+' || c == '@' || c == 'I';
}

std::string TDBFDBaseVII::LanguageDriverName() const {
    const char* p = reinterpret_cast<const char*>(FHeader + 32);
    // The name may fill all 32 bytes without a terminating NUL; strnlen then stops at the end of
    // the area.
    return std::string(p, strnlen(p, 32));
}

int TDBFDBaseVII::DeclaredCodePage() const {
    // A language driver byte that the base class recognises takes precedence over the name.
    if (const int cp = TDBFDBase::DeclaredCodePage()) return cp;
    const std::string name = LanguageDriverName();
    if (name.rfind("DBWIN", 0) == 0) return 1252;
    // A name of the form "DB" plus three digits gives those digits as a code page. For example,
    // "DB852x" yields 852, but only if one of the TDBFCodePage options maps to 852.
    if (name.size() >= 5 && name.compare(0, 2, "DB") == 0 && std::isdigit(static_cast<unsigned char>(name[2])) &&
        std::isdigit(static_cast<unsigned char>(name[3])) && std::isdigit(static_cast<unsigned char>(name[4]))) {
        const int cp = std::stoi(name.substr(2, 3));
        // The loop starts at 1 to skip dpDefault, whose number is 0.
        for (int i = 1; i <= int(dpBalticANSI); ++i)
            if (CodePageNumber(TDBFCodePage(i)) == cp) return cp;
    }
    return 0;
}

bool TDBFDBaseVII::Open() {
    // An open table keeps the property list it read when it was opened.
    if (Active()) return true;
    TDBFDBaseIV::Open();
    FConstraints.clear();
    const int64_t dataOffset = Header().dataOffset;
    // A property area exists only when the gap between the descriptor terminator and the first
    // record is longer than the area's 16-byte header.
    if (FDescriptorEnd + 16 < dataOffset) {
        FPropDataOffs = FDescriptorEnd;
        uint8_t h[16];
        const size_t n = FStream->ReadAt(FPropDataOffs, h, 16);
        if (n < 16) throw std::runtime_error("error: readed " + std::to_string(n) + "\r\n" + FFileName);
        // Header bytes 0–1 hold the entry count and bytes 2–3 hold where the first entry starts,
        // counted from FPropDataOffs.
        const int count = DBFGetLE16(h);
        const int first = DBFGetLE16(h + 2);
        for (int k = 0; k < count; ++k) {
            uint8_t d[15];
            // Each entry takes 15 bytes. Bytes 7–10 are skipped, and DataOffset is also relative
            // to FPropDataOffs (GetPropValue reads from there).
            const size_t r = FStream->ReadAt(FPropDataOffs + first + int64_t(k) * 15, d, 15);
            if (r < 15) throw std::runtime_error("error: readed " + std::to_string(r) + "\r\n" + FFileName);
            TDBFDBase7StandardDescriptor s;
            s.GenNum = DBFGetLE16(d);
            s.Offset = DBFGetLE16(d + 2);
            s.Prop = d[4];
            s.FieldType = d[5];
            s.IsConstraint = d[6];
            s.DataOffset = DBFGetLE16(d + 11);
            s.DataLength = DBFGetLE16(d + 13);
            FConstraints.push_back(s);
        }
    }
    return true;
}

bool TDBFDBaseVII::DecodeNull(int i) {
    switch (FTypes[i]) {
        // Autoincrement, integer and double fields are never null, since their zero bytes decode
        // to values. A timestamp is null only when all 8 bytes are zero, and a W field only when
        // it names no memo block.
        case '+':
        case 'I':
        case 'O': return false;
        case '@': return DBFGetBE64(FieldPtr(i)) == 0;
        case 'W': return TextMemoBlock(i) <= 0;
        default: return TDBFDBaseIV::DecodeNull(i);
    }
}

void TDBFDBaseVII::DecodeValue(int i, TDBFValue& v) {
    const char* p = FieldPtr(i);
    switch (FTypes[i]) {
        case '+':
            v.Clear();
            v.Kind = vkInteger;
            // The top bit is dropped, so bytes 80 00 00 05 decode to 5.
            v.Int = int64_t(DBFGetBE32(p) & 0x7FFFFFFF);
            return;
        case 'I': {
            v.Clear();
            v.Kind = vkInteger;
            const uint32_t u = DBFGetBE32(p);
            // Values are stored with the top bit flipped, so 1 is 80 00 00 01 and -1 is 7F FF FF
            // FF. Four zero bytes read as 0.
            v.Int = u == 0 ? 0 : int64_t(int32_t(u ^ 0x80000000u));
            return;
        }
        case '@': {
            v.Clear();
            const uint64_t bits = DBFGetBE64(p);
            v.Kind = vkDateTime;
            if (bits == 0) return;
            double ms;
            std::memcpy(&ms, &bits, 8);
            if (!std::isfinite(ms) || std::fabs(ms) > 1e15) throw std::runtime_error("Invalid timestamp value");
            // The file holds a big-endian double counting milliseconds so that 0001-01-01 00:00 is
            // 86400000. Subtracting that one day and adding kYearOneMs gives milliseconds counted
            // from 1899-12-30.
            v.Int = int64_t(ms) - 86400000LL + kYearOneMs;
            return;
        }
        case 'W': DecodeMemoField(i, v); return;
        default: TDBFDBaseIV::DecodeValue(i, v);
    }
}

void TDBFDBaseVII::EncodeValue(int i, TVirtualValue& v, bool autoInc) {
    char* p = FieldPtr(i);
    switch (FTypes[i]) {
        case '+': {
            // Outside generation the stored value is kept, whatever v holds.
            if (!autoInc) return;
            uint8_t* d = FFields.data() + size_t(i) * FFieldSize;
            // The next number comes from the little-endian counter at descriptor byte 42. For
            // example, with a counter of 7 the field gets 80 00 00 07, the counter becomes 8 and v
            // reports 7.
            const int32_t next = int32_t(DBFGetLE32(d + 42));
            DBFPutBE32(p, uint32_t(next) | 0x80000000u);
            DBFPutLE32(d + 42, uint32_t(next + 1));
            v = TVirtualValue::Integer(next);
            // The descriptor is written back so the next insert continues from the raised counter.
            WriteFieldDescriptor(i);
            return;
        }
        case 'I': {
            // Floats are rounded to the nearest integer and texts go through std::stoll, which
            // throws on a text with no number. Any other kind stores 0.
            int64_t n = 0;
            if (v.ValueKind == vvInteger) n = v.Int;
            else if (v.ValueKind == vvFloat) n = int64_t(std::llround(v.Float));
            else if (v.IsPresent() && !v.Text.empty()) n = std::stoll(v.Text);
            if (n < INT32_MIN || n > INT32_MAX)
                throw std::runtime_error("Integer value " + std::to_string(n) + " out of range");
            // Zero is written as four zero bytes, which DecodeValue reads as 0.
            if (n == 0) {
                std::memset(p, 0, 4);
                return;
            }
            // INT32_MIN flipped at the top bit gives 00 00 00 00, which would read back as 0.
            if (n == INT32_MIN) throw std::runtime_error("Integer value $80000000 not allowed");
            DBFPutBE32(p, uint32_t(int32_t(n)) ^ 0x80000000u);
            return;
        }
        case '@': {
            int64_t ms = 0;
            const std::string t = v.IsPresent() ? v.AsText() : std::string();
            // An empty or absent text writes a zero field, which DecodeNull reports as null.
            if (!t.empty() && !ParseDateTimeText(t, ms))
                throw std::runtime_error("Value \"" + t + "\" is not a date-time of the form yyyy-mm-dd hh:nn:ss");
            if (t.empty() || ms == 0) {
                std::memset(p, 0, 8);
                return;
            }
            // This is the reverse of the decoding offset: ms is moved so that 0001-01-01 00:00
            // becomes 86400000, and the result is stored as a plain big-endian double without sign
            // flipping.
            const double d = double(ms - kYearOneMs + 86400000LL);
            uint64_t bits;
            std::memcpy(&bits, &d, 8);
            DBFPutBE64(p, bits);
            return;
        }
        case 'W': EncodeMemo(i, v); return;
        default: TDBFDBaseIV::EncodeValue(i, v, autoInc);
    }
}

void TDBFDBaseVII::DescribeField(int fieldNo, int& nextBit, TVirtualFieldDesc& desc) {
    TDBFDBaseIV::DescribeField(fieldNo, nextBit, desc);
    for (const auto& prop : FConstraints) {
        // Offset is a 1-based field number. Only entries whose IsConstraint byte is 2 apply. Prop
        // 1 marks the field required and 4 gives its default; 2, 3 and 6 are accepted and ignored,
        // and any other Prop raises.
        if (prop.Offset - 1 != fieldNo || prop.IsConstraint != 2) continue;
        switch (prop.Prop) {
            case 1: desc.Required = true; break;
            case 4: desc.DefaultValue = GetPropValue(prop); break;
            case 2:
            case 3:
            case 6: break;
            default: throw std::runtime_error("Unknown prop type " + std::to_string(prop.Prop));
        }
    }
}

TDBFValue TDBFDBaseVII::GetPropValue(const TDBFDBase7StandardDescriptor& prop) {
    static const char kLetters[] = {0, 'C', 'N', 'M', 'L', 'D', 'F', 0, 'O', 'B', 0, 'I', '@', 'O', '+'};
    // The property's type byte selects a letter from kLetters. A byte past the table, or one
    // mapped to 0, is refused below.
    const char t = prop.FieldType < sizeof kLetters ? kLetters[prop.FieldType] : 0;
    TDBFValue v;
    if (t == 0) throw std::runtime_error("Unknown type " + std::to_string(prop.FieldType));
    if (t == 'B' || t == 'G' || t == 'M' || t == 'W')
        throw std::runtime_error(std::string("Not supported: types memo, binary, blob in props ") + t);
    // An empty property gives an empty value without touching the file.
    if (prop.DataLength == 0) return v;
    if (!FStream) throw std::runtime_error("Table " + FFileName + " is not open");
    std::string b(prop.DataLength, '\0');
    // The value's bytes lie DataOffset bytes into the property area. A short read raises, naming
    // the file.
    const size_t n = FStream->ReadAt(FPropDataOffs + prop.DataOffset, b.data(), b.size());
    if (n < b.size()) throw std::runtime_error("error: readed " + std::to_string(n) + "\r\n" + FFileName);
    // Every fixed-size type must have exactly its width, so a 4-byte integer stored in 5 bytes
    // raises.
    auto size = [&](size_t want) {
        if (b.size() != want)
            throw std::runtime_error(std::string("Property of type ") + t + " has a wrong size " +
                                     std::to_string(b.size()) + "\r\n" + FFileName);
    };
    // Spaces and NULs are stripped from both ends, for the date and number parsers.
    auto trimmed = [&b]() {
        size_t s = 0, e = b.size();
        while (s < e && (b[s] == ' ' || b[s] == 0)) ++s;
        while (e > s && (b[e - 1] == ' ' || b[e - 1] == 0)) --e;
        return b.substr(s, e - s);
    };
    switch (t) {
        case '+':
            size(4);
            v.Kind = vkInteger;
            v.Int = int64_t(DBFGetBE32(b.data()) & 0x7FFFFFFF);
            return v;
        case 'I': {
            size(4);
            const uint32_t u = DBFGetBE32(b.data());
            v.Kind = vkInteger;
            v.Int = u == 0 ? 0 : int64_t(int32_t(u ^ 0x80000000u));
            return v;
        }
        case '@': {
            size(8);
            const uint64_t bits = DBFGetBE64(b.data());
            v.Kind = vkDateTime;
            if (bits == 0) return v;
            double ms;
            std::memcpy(&ms, &bits, 8);
            if (!std::isfinite(ms) || std::fabs(ms) > 1e15) throw std::runtime_error("Invalid timestamp value");
            v.Int = int64_t(ms) - 86400000LL + kYearOneMs;
            return v;
        }
        case 'O': {
            size(8);
            uint64_t p = DBFGetBE64(b.data());
            v.Kind = vkFloat;
            if (p == 0) return v;
            p = (p >> 63) == 0 ? ~p : (p & ~(uint64_t(1) << 63));
            std::memcpy(&v.Float, &p, 8);
            return v;
        }
        case 'C': {
            size_t e = b.size();
            while (e > 0 && (b[e - 1] == ' ' || b[e - 1] == 0)) --e;
            v.Kind = vkString;
            v.Bytes = ToUtf8(std::string_view(b.data(), e));
            return v;
        }
        case 'D': {
            const std::string d = trimmed();
            if (d.empty()) return v;
            int y = 0, m = 0, dd = 0;
            // A date must be exactly eight digits in yyyymmdd form and a real calendar day.
            // Otherwise it raises, naming the file.
            if (d.size() != 8 || std::sscanf(d.c_str(), "%4d%2d%2d", &y, &m, &dd) != 3 || !ValidDate(y, m, dd))
                throw std::runtime_error("Invalid date \"" + d + "\" in a property of " + FFileName);
            v.Kind = vkDate;
            v.Int = DaysFromCivil(y, unsigned(m), unsigned(dd));
            return v;
        }
        case 'F':
        case 'N': {
            const std::string d = trimmed();
            if (d.empty()) return v;
            v.Kind = vkNumeric;
            // Numbers keep their decimal text unchanged, like N and F fields do.
            v.Bytes = d;
            return v;
        }
        case 'L':
            // Only a leading T or F sets a boolean; any other byte leaves the value empty. b has
            // at least one byte here because a zero length returned earlier.
            if (b[0] == 'T' || b[0] == 'F') {
                v.Kind = vkBoolean;
                v.Int = b[0] == 'T';
            }
            return v;
        default: break;
    }
    throw std::runtime_error(std::string("Unknown type ") + t);
}
