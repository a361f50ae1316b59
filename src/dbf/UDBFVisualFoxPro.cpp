/*
 * Decodes and encodes Visual FoxPro field values in the record buffer of the current record, on
 * top of the FoxPro base class, which handles every type not switched on here. AfterPrepare
 * numbers the bits of the _NullFlags field and stores them per field in two maps: a length bit for
 * V and Q fields and a null bit for fields with descriptor flag 0x02. NullBit and SetNullBit read
 * and write those bits. VarLength uses them to find stored lengths, DecodeNull and DecodeValue
 * read through them, and EncodeValue sets them while writing. A bit number of 0 means the field
 * has no bit, so such a field reads as never null and full width.
 */
#include "dbf/UDBFVisualFoxPro.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {
// Julian day number of 1899-12-30.
const int64_t kJulianDay0 = 2415019;

// Turns a value for writing into a double. Integers and floats are used directly, null or empty
// text gives 0, and any other text, blobs included, goes through strtod with trailing spaces
// allowed. For example, "12.5  " gives 12.5 and "12x" throws.
double NumberOf(const TVirtualValue& v) {
    if (v.ValueKind == vvFloat) return v.Float;
    if (v.ValueKind == vvInteger) return double(v.Int);
    if (!v.IsPresent() || v.Text.empty()) return 0;
    char* end = nullptr;
    const double d = std::strtod(v.Text.c_str(), &end);
    while (end && *end == ' ') ++end;
    // If end equals the start, no digits were read. Any character other than a space after the
    // number rejects the text.
    if (end == v.Text.c_str() || (end && *end)) throw std::runtime_error("Value \"" + v.Text + "\" is not a number");
    return d;
}
}  // namespace

TDBFVisualFoxPro::TDBFVisualFoxPro(const std::string& database, const std::string& tableName, TDBFCodePage codePage,
                                   TDBFConnectMode connectMode, TDBFIndexKind indexOnReading)
    : TDBFFoxPro(database, tableName, codePage, connectMode, indexOnReading) {
    // Set after the base constructor has run, so it replaces whatever format the FoxPro base
    // chose.
    FDBFFormat = dfVisualFoxPro;
}

// '0' is the type letter of the _NullFlags field, which DecodeNull and EncodeValue treat
// specially. Every other letter outside this list is refused.
bool TDBFVisualFoxPro::IsFieldTypeAllowed(char c) const {
    switch (c) {
        case 'C':
        case 'N':
        case 'D':
        case 'L':
        case 'M':
        case '0':
        case 'B':
        case 'F':
        case 'G':
        case 'I':
        case 'P':
        case 'Q':
        case 'T':
        case 'V':
        case 'W':
        case 'Y': return true;
        default: return false;
    }
}

// Adds the binary numbers, date-times, currency and variable-length types to the letters the
// FoxPro base accepts.
bool TDBFVisualFoxPro::IsFieldTypeIndexable(char c) const {
    return TDBFFoxPro::IsFieldTypeIndexable(c) || c == 'B' || c == 'F' || c == 'I' || c == 'Q' || c == 'T' ||
           c == 'V' || c == 'Y';
}

// B fields must be exactly 8 bytes and the memo types exactly 4, matching the fixed reads in
// DecodeValue and GetMemoRef. The base check runs after this one.
void TDBFVisualFoxPro::CheckFieldLength(int i) {
    const char t = FTypes[i];
    const int len = FLengths[i];
    bool ok = true;
    if (t == 'B') ok = len == 8;
    else if (t == 'M' || t == 'G' || t == 'W') ok = len == 4;
    if (!ok)
        throw std::runtime_error("Field \"" + FNames[i] + "\" of type \"" + t + "\" has a wrong size " +
                                 std::to_string(len) + ".\r\n\r\n" + FFileName);
    TDBFFoxPro::CheckFieldLength(i);
}

// Counts the bits _NullFlags needs: one for each V or Q field, plus one for each field with flag
// 0x02, so a nullable V field counts twice. For example, a nullable C, a V and a nullable V need 4
// bits, which GetNullFlagsLength turns into (4+7)/8 = 1 byte.
int TDBFVisualFoxPro::GetNullableFieldCount() const {
    int n = 0;
    for (int i = 0; i < FFieldCount; ++i) {
        if (FTypes[i] == 'Q' || FTypes[i] == 'V') ++n;
        if (GetFieldFlags(i) & 0x02) ++n;
    }
    return n;
}

// Numbers the bits from 1 in field order, giving a field's length bit before its null bit. For
// example, a nullable V followed by a nullable N gives the V length bit 1 and null bit 2, and the
// N null bit 3.
void TDBFVisualFoxPro::AfterPrepare() {
    // Without a _NullFlags field no bits exist: values are never null and
    // variable-length fields use their full width.
    if (FNullMaskFieldIndex < 0) return;
    int bit = 0;
    for (int i = 0; i < FFieldCount; ++i) {
        if (IsNullFlagsField(i)) continue;
        if (FTypes[i] == 'Q' || FTypes[i] == 'V') FFieldNoToFieldHasLenIndex[i] = ++bit;
        if (GetFieldFlags(i) & 0x02) FFieldNoToFieldMaskIndex[i] = ++bit;
    }
    // Rounds the bit count up to whole bytes: 9 bits need 2 bytes. The stored field must be at
    // least that long.
    if ((bit + 7) / 8 > FLengths[FNullMaskFieldIndex])
        throw std::runtime_error("Field _NullFlags of " + FFileName + " has " +
                                 std::to_string(FLengths[FNullMaskFieldIndex]) + " bytes for " + std::to_string(bit) +
                                 " bits");
}

// Bit n lives in byte (n-1)/8 of _NullFlags, at position (n-1)%8 counted from the least
// significant bit. For example, bit 10 is byte 1, mask 0x02.
bool TDBFVisualFoxPro::NullBit(int bit) const {
    if (bit <= 0 || FNullMaskFieldIndex < 0) return false;
    const unsigned char b = FieldPtr(FNullMaskFieldIndex)[(bit - 1) / 8];
    return (b >> ((bit - 1) % 8)) & 1;
}

// Uses the same byte and mask mapping as NullBit. A bit of 0, or a table without _NullFlags,
// leaves the record unchanged.
void TDBFVisualFoxPro::SetNullBit(int bit, bool on) {
    if (bit <= 0 || FNullMaskFieldIndex < 0) return;
    char& b = FieldPtr(FNullMaskFieldIndex)[(bit - 1) / 8];
    const char mask = char(1 << ((bit - 1) % 8));
    b = on ? char(b | mask) : char(b & ~mask);
}

// With the length bit clear, the value fills the whole field. With it set, the last byte of the
// field holds the real length, which must be smaller than the width. For example, width 10 with a
// last byte of 3 gives 3 bytes.
size_t TDBFVisualFoxPro::VarLength(int i) const {
    const size_t len = size_t(FLengths[i]);
    if (!NullBit(FFieldNoToFieldHasLenIndex[i])) return len;
    const size_t n = (unsigned char)FieldPtr(i)[len - 1];
    if (n >= len)
        throw std::runtime_error("Stored length " + std::to_string(n) + " exceeds the field length " +
                                 std::to_string(len));
    return n;
}

// The reference is a signed 32-bit little-endian block number. len is always returned as 0.
void TDBFVisualFoxPro::GetMemoRef(int i, int64_t& block, int64_t& len) const {
    if (FLengths[i] != 4) throw std::logic_error("Memo reference of length " + std::to_string(FLengths[i]));
    block = int32_t(DBFGetLE32(FieldPtr(i)));
    len = 0;
}

// _NullFlags itself is never null. Memo types are null when their null bit is set or their block
// number is below 1, which is what WriteMemoReference stores for no block. Other types depend on
// the null bit alone.
bool TDBFVisualFoxPro::DecodeNull(int i) {
    switch (FTypes[i]) {
        case '0': return false;
        case 'G':
        case 'M':
        case 'W': {
            if (NullBit(FFieldNoToFieldMaskIndex[i])) return true;
            int64_t block, len;
            GetMemoRef(i, block, len);
            return block < 1;
        }
        default: return NullBit(FFieldNoToFieldMaskIndex[i]);
    }
}

void TDBFVisualFoxPro::DecodeValue(int i, TDBFValue& v) {
    const char* p = FieldPtr(i);
    switch (FTypes[i]) {
        case '0':
            v.Clear();
            v.Kind = vkBlob;
            v.Bytes.assign(p, size_t(FLengths[i]));
            return;
        // A little-endian IEEE double, copied bit for bit into Float.
        case 'B': {
            v.Clear();
            v.Kind = vkFloat;
            const uint64_t bits = DBFGetLE64(p);
            std::memcpy(&v.Float, &bits, 8);
            return;
        }
        case 'G':
        case 'M':
        case 'W': DecodeMemoField(i, v); return;
        case 'I':
            v.Clear();
            v.Kind = vkInteger;
            v.Int = int32_t(DBFGetLE32(p));
            return;
        case 'P': throw std::runtime_error("Type P not implemented yet");
        // Q keeps exactly the stored bytes with no trimming.
        case 'Q': {
            const size_t n = VarLength(i);
            v.Clear();
            v.Kind = vkBlob;
            v.Bytes.assign(p, n);
            return;
        }
        // Two little-endian 32-bit ints: a Julian day number and milliseconds of the day. Day 0
        // keeps only the time. The time is rounded to whole seconds, so d = 2415020 and ms = 1500
        // give 1*86400000 + 2000 = 86402000.
        case 'T': {
            v.Clear();
            const std::string_view b = GetFieldBytes(i);
            const int32_t d = int32_t(DBFGetLE32(p));
            const int32_t ms = int32_t(DBFGetLE32(p + 4));
            // Blank or zero bytes are an empty date-time.
            if (b.find_first_not_of(' ') == std::string_view::npos || (d == 0 && ms == 0)) return;
            const double secs = std::nearbyint(ms / 1000.0);  // ties to even
            v.Kind = vkDateTime;
            v.Int = (d != 0 ? (int64_t(d) - kJulianDay0) * 86400000LL : 0) + int64_t(secs) * 1000;
            return;
        }
        case 'V': {
            const size_t n = VarLength(i);
            // Only full-width values, those with the length bit clear, lose their trailing spaces.
            // A value with a stored length keeps its spaces exactly.
            size_t e = n;
            if (!NullBit(FFieldNoToFieldHasLenIndex[i]))
                while (e > 0 && FieldPtr(i)[e - 1] == ' ') --e;
            v.Clear();
            v.Kind = vkString;
            if (FEncoding) FEncoding->AppendUtf8(p, e, v.Bytes);
            else v.Bytes.assign(p, e);
            return;
        }
        case 'Y':
            v.Clear();
            v.Kind = vkCurrency;
            // The stored 64-bit integer is already the amount times 10 000, which is what
            // vkCurrency holds.
            v.Int = int64_t(DBFGetLE64(p));
            return;
        default: TDBFFoxPro::DecodeValue(i, v);
    }
}

// The size is not stored, because the field holds only the 4-byte block number. Block numbers
// below 1 are written as 0, which DecodeNull reads as null.
void TDBFVisualFoxPro::WriteMemoReference(int i, int64_t blockNo, int64_t) {
    DBFPutLE32(FieldPtr(i), uint32_t(blockNo < 1 ? 0 : int32_t(blockNo)));
}

// V fields are padded with spaces and Q fields with zeros. A value shorter than the field sets the
// length bit and puts its length in the last byte. For example, width 10 with "abc" gives "abc",
// six spaces and byte 3. A value of exactly 10 bytes clears the bit.
void TDBFVisualFoxPro::EncodeVar(int i, const TVirtualValue& v) {
    char* p = FieldPtr(i);
    const size_t len = size_t(FLengths[i]);
    const int lenBit = FFieldNoToFieldHasLenIndex[i];
    if (FTypes[i] == 'V') {
        std::memset(p, ' ', len);
        // A null V field becomes spaces with a stored length of 0 and its length bit set.
        if (!v.IsPresent()) {
            SetNullBit(lenBit, true);
            p[len - 1] = 0;
            return;
        }
    } else if (!v.IsPresent()) {
        // No bytes: an empty value (the null bit, when there is one, says null).
        std::memset(p, 0, len);
        SetNullBit(lenBit, true);
        return;
    }
    std::string bytes;
    if (v.ValueKind == vvBlob) bytes = v.Text;
    else if (v.ValueKind == vvString) bytes = FTypes[i] == 'V' ? FromUtf8(v.Text) : v.Text;
    else if (v.ValueKind == vvInteger || v.ValueKind == vvFloat) bytes = v.AsText();
    else throw std::runtime_error("Unknown ValueType " + std::to_string(v.ValueKind));
    // The size is checked after the conversion, so it is the encoded byte count that must fit.
    if (bytes.size() > len)
        throw std::runtime_error("Value of " + std::to_string(bytes.size()) + " bytes does not fit into a field of " +
                                 std::to_string(len) + " bytes");
    if (FTypes[i] == 'Q') std::memset(p, 0, len);
    std::memcpy(p, bytes.data(), bytes.size());
    const bool shorter = bytes.size() < len;
    SetNullBit(lenBit, shorter);
    if (shorter) p[len - 1] = char(bytes.size());
}

// The null bit is set first, so a null value is written with its type's empty bytes: 0 for B and
// I, zeros for T and 0 for Y.
void TDBFVisualFoxPro::EncodeValue(int i, TVirtualValue& v, bool autoInc) {
    if (!IsNullFlagsField(i)) SetNullBit(FFieldNoToFieldMaskIndex[i], !v.IsPresent());
    char* p = FieldPtr(i);
    switch (FTypes[i]) {
        // The whole _NullFlags field is replaced as raw bytes, and the blob must match its length
        // exactly.
        case '0':
            if (v.ValueKind != vvBlob || v.Text.size() != size_t(FLengths[i]))
                throw std::logic_error("_NullFlags value must hold " + std::to_string(FLengths[i]) + " bytes");
            std::memcpy(p, v.Text.data(), v.Text.size());
            return;
        case 'B': {
            const double d = v.IsPresent() ? NumberOf(v) : 0.0;
            uint64_t bits;
            std::memcpy(&bits, &d, 8);
            DBFPutLE64(p, bits);
            return;
        }
        case 'I': {
            uint8_t* desc = FFields.data() + size_t(i) * FFieldSize;
            // Flag 0x08 in descriptor byte 18 selects the counter. The next value is at offset 19
            // and the step in byte 23. Only when autoInc is requested does the field take the next
            // value. The counter then advances (next 5, step 1 gives 5, with 6 stored), the
            // caller's value becomes the assigned number, and the descriptor is written back.
            // Without autoInc the field is left untouched.
            if (desc[18] & 0x08) {
                if (!autoInc) return;
                const int32_t next = int32_t(DBFGetLE32(desc + 19));
                DBFPutLE32(p, uint32_t(next));
                DBFPutLE32(desc + 19, uint32_t(next + desc[23]));
                v = TVirtualValue::Integer(next);
                WriteFieldDescriptor(i);
                return;
            }
            const double d = v.IsPresent() ? NumberOf(v) : 0.0;
            // Refuses fractions and values outside 32 bits. 3.5 throws, while the text "7" parses
            // to 7.
            if (d < INT32_MIN || d > INT32_MAX || d != std::floor(d))
                throw std::runtime_error("Value " + v.AsText() + " is not a 32-bit integer");
            DBFPutLE32(p, uint32_t(int32_t(d)));
            return;
        }
        case 'P': throw std::runtime_error("Type P not implemented yet");
        case 'Q':
        case 'V': EncodeVar(i, v); return;
        case 'T': {
            // Zeroing first means null or empty text leaves the blank date-time that DecodeValue
            // reads as empty.
            std::memset(p, 0, 8);
            const std::string t = v.IsPresent() ? v.AsText() : std::string();
            if (t.empty()) return;
            int64_t ms;
            if (!ParseDateTimeText(t, ms))
                throw std::runtime_error("Value \"" + t + "\" is not a date-time of the form yyyy-mm-dd hh:nn:ss");
            // Splits the value into days and milliseconds of the day, with the remainder kept
            // non-negative. For example, ms = -1 gives days -1 and rest 86399999.
            int64_t days = ms / 86400000, rest = ms % 86400000;
            if (rest < 0) {
                rest += 86400000;
                --days;
            }
            DBFPutLE32(p, uint32_t(int32_t(days + kJulianDay0)));
            DBFPutLE32(p + 4, uint32_t(rest));
            return;
        }
        case 'Y': {
            int64_t scaled = 0;
            // Integers are scaled exactly. Null leaves 0.
            if (v.ValueKind == vvInteger) scaled = v.Int * 10000;
            else if (v.IsPresent()) {
                const std::string t = v.AsText();
                if (!t.empty()) {
                    // Decimal text is scaled exactly; a binary float is rounded.
                    if (v.ValueKind != vvFloat && IsDecimalText(t) && t.find_first_of("eE") == std::string::npos) {
                        const bool neg = t[0] == '-';
                        size_t k = (t[0] == '-' || t[0] == '+') ? 1 : 0;
                        const size_t dot = t.find('.');
                        std::string ip = t.substr(k, dot == std::string::npos ? std::string::npos : dot - k);
                        std::string fp = dot == std::string::npos ? "" : t.substr(dot + 1);
                        const bool up = fp.size() > 4 && fp[4] >= '5';
                        fp.resize(4, '0');
                        const long double whole = ip.empty() ? 0 : std::stold(ip);
                        // Keeps the integer part times 10 000 inside int64. stold reads the whole
                        // part, so a very long text gets this error rather than one from stoll.
                        if (whole > 922337203685477.0L)
                            throw std::runtime_error("Value " + t + " is out of the currency range");
                        scaled = (ip.empty() ? 0 : std::stoll(ip)) * 10000 + std::stoll(fp) + (up ? 1 : 0);
                        if (neg) scaled = -scaled;
                    } else {
                        scaled = std::llround(NumberOf(v) * 10000.0);
                    }
                }
            }
            DBFPutLE64(p, uint64_t(scaled));
            return;
        }
        case 'G':
        case 'M':
        case 'W': EncodeMemo(i, v); return;
        default: TDBFFoxPro::EncodeValue(i, v, autoInc);
    }
}
