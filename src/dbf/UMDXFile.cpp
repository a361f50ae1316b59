// Reading MDX files: tags from the tag table (one entry per tag after a
// placeholder entry), each tag's header block, and nodes of one block each
// (key count, then entries of a pointer and a key; an interior node has one
// more pointer than keys, a leaf a zero pointer after its last key).
#include "dbf/UMDXFile.h"

#include "dbf/UDBFDBase.h"
#include "dbf/UDBFExpressionParser.h"
#include "platform/UCodePages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <stdexcept>

namespace {

// Digits (without leading zeros of the integer part nor trailing zeros of
// the fraction) and the number of integer digits of a packed decimal key.
void DecodeDecimal(const std::string& k, bool& negative, std::string& digits, int& intDigits) {
    // Byte 0 minus 52 is the number of integer digits. Byte 1 holds the sign in 0x80 and the digit
    // count in bits 2 to 6, capped at 20, and the digits follow two per byte, high nibble first.
    // Leading zeros are stripped, lowering intDigits, and trailing zeros too, so equal values
    // decode alike. For example, 120 decodes to "12" with intDigits 3.
    const unsigned char* u = reinterpret_cast<const unsigned char*>(k.data());
    intDigits = int(u[0]) - 52;
    negative = (u[1] & 0x80) != 0;
    const int count = std::min((u[1] >> 2) & 0x1F, 20);
    digits.clear();
    for (int i = 0; i < count; ++i) {
        const unsigned char b = u[2 + i / 2];
        digits += char('0' + ((i % 2 == 0) ? (b >> 4) : (b & 15)));
    }
    // Restores zeros that a key does not store, up to the decimal point.
    if (int(digits.size()) < intDigits) digits.append(size_t(intDigits) - digits.size(), '0');
    while (!digits.empty() && digits[0] == '0') {
        digits.erase(0, 1);
        --intDigits;
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    if (digits.empty()) negative = false;
}

// MDXDecimalKey rejects exponents, so a %.15g text in exponent form is redone in fixed notation
// with trailing zeros and the dot stripped. For example, 1e20 becomes "100000000000000000000".
std::string NumberText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    if (!std::strchr(buf, 'e') && !std::strchr(buf, 'E')) return buf;
    std::snprintf(buf, sizeof buf, "%.20f", v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

// Returns -1, 0 or 1. NaN gives 0.
int Sign(double d) { return d < 0 ? -1 : d > 0; }

}  // namespace

// Builds a 12-byte key. Byte 0 is 52 plus the exponent: the integer digit count, or minus the
// count of leading fraction zeros. Byte 1 is the sign bit 0x80 plus the digit count shifted left
// by 2, plus 1. Up to 20 digits are packed into nibbles. For example, "-0.05" gives digits "5" and
// exponent -1, so the bytes are 51, 0x85, 0x50.
std::string MDXDecimalKey(const std::string& text) {
    if (!IsDecimalText(text) || text.find_first_of("eE") != std::string::npos)
        throw std::runtime_error("'" + text + "' is not a decimal number");
    size_t p = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        p = 1;
    }
    std::string ip = text.substr(p), fp;
    if (const size_t dot = ip.find('.'); dot != std::string::npos) {
        fp = ip.substr(dot + 1);
        ip.resize(dot);
    }
    ip.erase(0, std::min(ip.find_first_not_of('0'), ip.size()));
    while (!fp.empty() && fp.back() == '0') fp.pop_back();
    std::string digits = ip + fp;
    int intDigits = int(ip.size());
    if (ip.empty()) {  // 0.0x: leading zeros of the fraction lower the exponent
        const size_t nz = digits.find_first_not_of('0');
        if (nz == std::string::npos) digits.clear();
        else {
            digits.erase(0, nz);
            intDigits = -int(nz);
        }
    }
    // Digits past the twentieth are dropped, not rounded.
    if (digits.size() > 20) digits.resize(20);
    // Zero, or text that is only zeros, gives bytes 52 and 1, the same key BuildKey uses for null.
    if (digits.empty()) negative = false;
    std::string key(12, '\0');
    key[0] = char(52 + intDigits);
    key[1] = char((negative ? 0x80 : 0) + ((int(digits.size()) & 0x1F) << 2) + 1);
    for (size_t i = 0; i < digits.size(); ++i) {
        const int d = digits[i] - '0';
        key[2 + i / 2] = char(static_cast<unsigned char>(key[2 + i / 2]) | (i % 2 == 0 ? d << 4 : d));
    }
    return key;
}

// Orders first by sign, then by exponent, then by the digit strings. Both strings are normalized
// with a non-zero first digit and no trailing zeros, so "12" sorts before "125". For negative
// numbers the magnitude order is reversed.
int MDXCompareDecimalKeys(const std::string& a, const std::string& b) {
    bool na, nb;
    std::string da, db;
    int ia, ib;
    DecodeDecimal(a, na, da, ia);
    DecodeDecimal(b, nb, db, ib);
    const int sa = da.empty() ? 0 : na ? -1 : 1;
    const int sb = db.empty() ? 0 : nb ? -1 : 1;
    if (sa != sb) return sa < sb ? -1 : 1;
    if (sa == 0) return 0;
    int mag;
    if (ia != ib) mag = ia < ib ? -1 : 1;
    else {
        const int c = da.compare(db);
        mag = c < 0 ? -1 : c > 0;
    }
    return sa < 0 ? -mag : mag;
}

// Byte 0 is the version, the block size is at 22, the tag entry size at 26 (32 or 43, giving 11-
// or 33-byte names) and the tags used at 28. FTags, FKeyRecLens, FTagHeaders and FHeaderPages are
// parallel vectors indexed by tag number, and every method that changes one changes all four.
void TMDXFile::Open() {
    ForgetNodes();
    FStream =
        std::make_unique<TDBFStream>(FFileName, FWritable ? TDBFOpenMode::ReadWriteShared : TDBFOpenMode::ReadOnly);
    if (FWritable) FStream->SetReadAhead(0);
    const std::string h = ReadBytes(0, 48, "TMDXFile.Open exception");
    FHeader = h;
    FVersion = static_cast<unsigned char>(h[0]);
    FBlockBytes = DBFGetLE16(h.data() + 22);
    // A block size that is not a positive multiple of 512 is replaced by 512 times the count at
    // offset 20.
    if (FBlockBytes < 512 || FBlockBytes % 512 != 0) FBlockBytes = 512 * std::max<int>(1, DBFGetLE16(h.data() + 20));
    const int tagSize = static_cast<unsigned char>(h[26]);
    const int tagsUsed = DBFGetLE16(h.data() + 28);
    if (tagsUsed > 48 || (tagSize != 32 && tagSize != 43))
        throw std::runtime_error("TMDXFile.Open exception: the tag table of " + FFileName + " is damaged");
    const int nameLen = tagSize == 43 ? 33 : 11;
    FTags.clear();
    FKeyRecLens.clear();
    FTagHeaders.clear();
    FHeaderPages.clear();
    for (int i = 0; i < tagsUsed; ++i) {
        // Slot 0 of the tag table is the placeholder, so tag i is read from slot i+1 at 512 +
        // (i+1)*tagSize. Each entry begins with its header page number and name.
        const std::string e = ReadBytes(512 + int64_t(i + 1) * tagSize, size_t(tagSize), "TMDXFile.Open tag exception");
        TDBFIndexTag tag;
        const uint32_t headerPage = DBFGetLE32(e.data());
        tag.Name = std::string(e.data() + 4, strnlen(e.data() + 4, size_t(nameLen)));
        while (!tag.Name.empty() && tag.Name.back() == ' ') tag.Name.pop_back();
        // The 260-byte tag header holds the root at 0, the key format at 8 (0x08 descending, 0x40
        // unique), the key type at 9, the key length at 12, the key record length at 18 and the
        // expression at 24.
        const std::string th = ReadBytes(int64_t(headerPage) * 512, 260, "TIndexHeader exception");
        tag.Root = DBFGetLE32(th.data());
        const unsigned char keyFormat = static_cast<unsigned char>(th[8]);
        tag.KeyType = th[9];
        tag.KeyLength = DBFGetLE16(th.data() + 12);
        const int keyRecLen = DBFGetLE16(th.data() + 18);
        tag.Descending = (keyFormat & 0x08) != 0;
        tag.Unique = (keyFormat & 0x40) != 0;
        const std::string expr(th.data() + 24, strnlen(th.data() + 24, 220));
        tag.Expression = FEncoding ? FEncoding->ToUtf8(expr) : expr;
        // A record is a 4-byte pointer plus the key, and one record plus the 8-byte node header
        // must fit in a block.
        if (tag.KeyLength < 1 || keyRecLen < tag.KeyLength + 4 || 8 + keyRecLen > FBlockBytes)
            throw std::runtime_error("TIndexHeader exception: tag " + tag.Name + " of " + FFileName + " is damaged");
        PrepareTag(tag);
        tag.HeaderAddress = int64_t(headerPage) * 512;
        FTags.push_back(std::move(tag));
        FKeyRecLens.push_back(keyRecLen);
        FTagHeaders.push_back(th);
        FHeaderPages.push_back(headerPage);
    }
}

// Block numbers count 512-byte pages. Pages below 6 (version 3) or 4 hold the header and the tag
// table, which is the same first page Create uses.
TDBFIndexNode TMDXFile::ReadNode(int idx, int64_t block) {
    const int minBlock = FVersion == 3 ? 6 : 4;
    if (block < minBlock)
        throw std::runtime_error("SeekBlock error: BlockNo " + std::to_string(block) + " (" + FFileName + ")");
    const std::string b = ReadBytes(block * 512, size_t(FBlockBytes), "Read FPageSize exception");
    const int recLen = FKeyRecLens[size_t(idx)];
    const int keyLen = Tag(idx).KeyLength;
    const int n = int(DBFGetLE32(b.data()));
    // The key count at offset 0 must fit the block. With 1024-byte blocks and 16-byte records,
    // that is at most 63 keys.
    const int capacity = (FBlockBytes - 8) / recLen;
    if (n < 0 || n > capacity)
        throw std::runtime_error("Index " + Tag(idx).Name + " of " + FFileName + ": block " + std::to_string(block) +
                                 " holds " + std::to_string(n) + " keys");
    TDBFIndexNode node;
    node.Previous = DBFGetLE32(b.data() + 4);
    // The pointer after the last key decides: zero for a leaf.
    const uint32_t after =
        8 + size_t(n) * recLen + 4 <= size_t(FBlockBytes) ? DBFGetLE32(b.data() + 8 + size_t(n) * recLen) : 0;
    node.IsLeaf = after == 0;
    for (int i = 0; i < n; ++i) {
        const char* e = b.data() + 8 + size_t(i) * recLen;
        TDBFIndexEntry entry;
        entry.Key.assign(e + 4, size_t(keyLen));
        if (node.IsLeaf) entry.RecNo = DBFGetLE32(e);
        else entry.Child = DBFGetLE32(e);
        node.Entries.push_back(std::move(entry));
    }
    // An interior node gets one extra entry with an empty key that carries the last child pointer.
    if (!node.IsLeaf) {
        TDBFIndexEntry last;
        last.Child = after;
        node.Entries.push_back(std::move(last));
    }
    return node;
}

int TMDXFile::CompareKeys(int idx, const std::string& a, const std::string& b) const {
    const TDBFIndexTag& tag = Tag(idx);
    switch (tag.KeyType) {
        // Compares unsigned bytes up to the key length, and stops as equal at the first position
        // where both keys hold 0.
        case 'C': {
            for (int i = 0; i < tag.KeyLength; ++i) {
                const unsigned char x = a[size_t(i)], y = b[size_t(i)];
                if (x == 0 && y == 0) return 0;
                if (x != y) return x < y ? -1 : 1;
            }
            return 0;
        }
        // Native doubles holding Julian days, as BuildKey writes them.
        case 'D': {
            double x, y;
            std::memcpy(&x, a.data(), 8);
            std::memcpy(&y, b.data(), 8);
            return Sign(x - y);
        }
        case 'N':
        case 'F': return MDXCompareDecimalKeys(a, b);
        case 'I': {
            const int c = std::memcmp(a.data(), b.data(), 4);
            return c < 0 ? -1 : c > 0;
        }
        // Undoes the sign-bit flip and compares the values as signed integers.
        case '+': {
            const int32_t x = int32_t(DBFGetBE32(a.data()) ^ 0x80000000u),
                          y = int32_t(DBFGetBE32(b.data()) ^ 0x80000000u);
            return x < y ? -1 : x > y;
        }
        case '@': {
            const uint64_t xb = DBFGetBE64(a.data()), yb = DBFGetBE64(b.data());
            double x, y;
            std::memcpy(&x, &xb, 8);
            std::memcpy(&y, &yb, 8);
            return Sign(x - y);
        }
        case 'O': return Sign(DBFDoubleOfSortable(a) - DBFDoubleOfSortable(b));
        default: throw std::runtime_error(std::string("Unknown type ") + tag.KeyType + " or cannot be indexed");
    }
}

// Builds the stored key bytes for a value of the tag's type. Null gives all zeros for D, I, + and
// O, and the zero key for N and F.
std::string TMDXFile::BuildKey(int idx, const TDBFVariant& v) const {
    const TDBFIndexTag& tag = Tag(idx);
    switch (tag.KeyType) {
        case 'C': return TextKey(v, tag.KeyLength, ' ');
        case 'N':
        case 'F': {
            if (v.IsNull()) {
                std::string k(12, '\0');
                k[0] = 52;
                k[1] = 1;
                return k;
            }
            if (v.Kind == dvString) return MDXDecimalKey(v.Text);
            if (v.IsIntegral()) return MDXDecimalKey(std::to_string(v.Int));
            if (v.IsNumber()) return MDXDecimalKey(NumberText(v.AsDouble()));
            throw std::runtime_error("Wrong ValueType " + std::to_string(int(v.Kind)));
        }
        case 'D': {
            std::string k(8, '\0');
            if (v.IsNull()) return k;
            double days;
            // Text is parsed and floored to whole days, so the time of day is dropped and a
            // negative millisecond count moves to the earlier day.
            if (v.Kind == dvString) {
                int64_t ms;
                if (!ParseDateTimeText(v.Text, ms)) throw std::runtime_error("'" + v.Text + "' is not a date");
                days = std::floor(double(ms) / 86400000.0);
            } else {
                days = v.AsDouble();
            }
            const double jd = DBFJulianDay(days);
            std::memcpy(k.data(), &jd, 8);
            return k;
        }
        case 'I':
        case '+': {
            std::string k(4, '\0');
            if (v.IsNull()) return k;
            if (!v.IsNumber()) throw std::runtime_error("Wrong ValueType " + std::to_string(int(v.Kind)));
            // Doubles are truncated toward zero: 2.9 gives 2 and -2.9 gives -2.
            const int64_t i = v.IsIntegral() ? v.Int : int64_t(v.AsDouble());
            // 0 and null are written as four zero bytes, which is exactly what INT32_MIN would
            // encode to with its sign bit flipped, so INT32_MIN is refused.
            if (i == INT32_MIN) throw std::runtime_error("Integer value $80000000 not allowed");
            if (i < INT32_MIN || i > INT32_MAX)
                throw std::runtime_error("Integer value " + std::to_string(i) + " out of range");
            if (i != 0) DBFPutBE32(k.data(), uint32_t(int32_t(i)) ^ 0x80000000u);
            return k;
        }
        case 'O':
            if (v.IsNull()) return std::string(8, '\0');
            return DBFSortableDouble(v.AsDouble());
        default: throw std::runtime_error(std::string("Unknown fType ") + tag.KeyType);
    }
}

// --- writing ---------------------------------------------------------------

namespace {

// Writes the low byte first.
void PutLE16(char* p, unsigned v) {
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
}

std::string UpperAscii(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Writes three bytes: years since 1900 (tm_year), month 1 to 12 and day, in local time.
void PutToday(char* p) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    p[0] = char(tm.tm_year);
    p[1] = char(tm.tm_mon + 1);
    p[2] = char(tm.tm_mday);
}

}  // namespace

// The inverse of ReadNode. The maximum key count subtracts 12 rather than 8, leaving room for the
// pointer after the last key. When the keys do not fit, it returns false and leaves b unchanged.
// Keys longer than the key length are cut, and shorter ones stay zero-padded.
bool TMDXFile::EncodeNode(int idx, const TDBFIndexNode& node, bool, std::string& b) const {
    const int recLen = FKeyRecLens.at(size_t(idx));
    const int keyLen = Tag(idx).KeyLength;
    const int maxKeys = (FBlockBytes - 12) / recLen;
    const int keys = node.IsLeaf ? int(node.Entries.size()) : int(node.Entries.size()) - 1;
    if (keys > maxKeys || keys < 0) return false;
    b.assign(size_t(FBlockBytes), '\0');
    DBFPutLE32(b.data(), uint32_t(keys));
    DBFPutLE32(b.data() + 4, uint32_t(node.Previous));
    for (int i = 0; i < keys; ++i) {
        const TDBFIndexEntry& e = node.Entries[size_t(i)];
        char* r = b.data() + 8 + size_t(i) * recLen;
        DBFPutLE32(r, node.IsLeaf ? e.RecNo : uint32_t(e.Child));
        std::memcpy(r + 4, e.Key.data(), std::min(e.Key.size(), size_t(keyLen)));
    }
    if (!node.IsLeaf) DBFPutLE32(b.data() + 8 + size_t(keys) * recLen, uint32_t(node.Entries.back().Child));
    return true;
}

void TMDXFile::WriteFileHeader() { WriteBytes(0, FHeader); }

void TMDXFile::WriteTagHeader(int idx) {
    WriteBytes(int64_t(FHeaderPages.at(size_t(idx))) * 512, FTagHeaders.at(size_t(idx)));
}

// Takes the next free page from file header offset 32 and advances it by PagesPerBlock(). For
// example, next free 10 with 2 pages per block gives page 10 and leaves 12. The node's Previous is
// the tag's last allocated block at offset 252, and the new block replaces it there. Both headers
// are written at once.
int64_t TMDXFile::AllocateNode(int idx, TDBFIndexNode& node) {
    const uint32_t block = DBFGetLE32(FHeader.data() + 32);
    DBFPutLE32(FHeader.data() + 32, block + uint32_t(PagesPerBlock()));
    std::string& th = FTagHeaders.at(size_t(idx));
    node.Previous = DBFGetLE32(th.data() + 252);
    DBFPutLE32(th.data() + 4, DBFGetLE32(th.data() + 4) + uint32_t(PagesPerBlock()));
    DBFPutLE32(th.data() + 252, block);
    WriteTagHeader(idx);
    WriteFileHeader();
    return block;
}

// Acts only while byte 246 of the tag header is 0. It then sets byte 20 to 2 and byte 246 to 1, so
// later calls do nothing until ZapIndex resets them.
void TMDXFile::BeforeFirstKey(int idx) {
    std::string& th = FTagHeaders.at(size_t(idx));
    if (th[246] != 0) return;
    th[20] = 2;
    th[246] = 1;
    WriteTagHeader(idx);
}

// Slot+1 skips the placeholder entry. The name is cut to NameLength() and zero-padded, and it is
// followed by the key format, with the key type 5 bytes later.
void TMDXFile::WriteTagEntry(int slot, uint32_t headerPage, const std::string& name, char keyType, uint8_t keyFormat) {
    std::string e(size_t(TagEntrySize()), '\0');
    DBFPutLE32(e.data(), headerPage);
    std::memcpy(e.data() + 4, name.data(), std::min(name.size(), size_t(NameLength())));
    char* info = e.data() + 4 + NameLength();
    info[0] = char(keyFormat);
    info[4] = 2;
    info[5] = keyType;
    WriteBytes(512 + int64_t(slot + 1) * TagEntrySize(), e);
}

// Clears all tag state and writes a fresh file with 1024-byte blocks. It uses version 3 for dBase
// VII tables and 2 otherwise, then adds each requested tag.
void TMDXFile::Create(const std::vector<TIndexFieldValue>& tags) {
    ForgetNodes();
    FTags.clear();
    FKeyRecLens.clear();
    FTagHeaders.clear();
    FHeaderPages.clear();
    FWritable = true;
    FVersion = FTable.DBFFormat() == dfdBaseVII ? 3 : 2;
    FBlockBytes = 1024;
    FStream = std::make_unique<TDBFStream>(FFileName, TDBFOpenMode::CreateShared);
    FStream->SetReadAhead(0);
    const int firstPage = FVersion == 3 ? 6 : 4;
    std::string h(48, '\0');
    h[0] = char(FVersion);
    PutToday(h.data() + 1);
    // The header names the table: the file's own name without extension
    // (a file written under a temporary name first drops that suffix).
    std::string stem = FFileName;
    if (const size_t slash = stem.find_last_of('/'); slash != std::string::npos) stem.erase(0, slash + 1);
    if (stem.size() > 4 && UpperAscii(stem.substr(stem.size() - 4)) == ".TMP") stem.resize(stem.size() - 4);
    if (const size_t dot = stem.find_last_of('.'); dot != std::string::npos) stem.resize(dot);
    stem = UpperAscii(stem);
    std::memcpy(h.data() + 4, stem.data(), std::min<size_t>(stem.size(), 8));
    PutLE16(h.data() + 20, 2);
    PutLE16(h.data() + 22, 1024);
    h[24] = 1;
    h[25] = 48;
    h[26] = char(TagEntrySize());
    h[30] = 2;
    h[31] = 0x57;
    // The first free page follows the reserved header pages, which matches the lowest block
    // ReadNode accepts.
    DBFPutLE32(h.data() + 32, uint32_t(firstPage));
    PutToday(h.data() + 44);
    FHeader = h;
    // The header and tag-table pages are written zeroed, except for the header and one byte of the
    // placeholder entry.
    std::string area(size_t(firstPage) * 512, '\0');
    std::memcpy(area.data(), h.data(), h.size());
    area[size_t(512 + 4 + NameLength() + 2)] = 1;  // the placeholder entry's forward link
    WriteBytes(0, area);
    for (const auto& t : tags) AddIndex(t);
}

// If a field is given, a missing expression or name defaults to that field's name. The name is
// uppercased and cut to NameLength() before the duplicate check, so two long names that share that
// prefix collide.
void TMDXFile::AddIndex(const TIndexFieldValue& def) {
    std::string expression = def.Expression, name = def.IndexName;
    if (def.FieldNo >= 0) {
        if (expression.empty()) expression = FTable.GetFieldName(def.FieldNo);
        if (name.empty()) name = FTable.GetFieldName(def.FieldNo);
    }
    if (expression.empty() || name.empty())
        throw std::runtime_error("An index of " + FFileName + " needs a name and a field or an expression");
    name = UpperAscii(name);
    if (int(name.size()) > NameLength()) name.resize(size_t(NameLength()));
    if (GetIndexNo(name) >= 0) throw std::runtime_error("Index " + name + " already exists");
    if (GetIndexCount() + 1 > 47) throw std::runtime_error("Too much indexes");
    if (!def.Filter.empty()) throw std::runtime_error("Index " + name + ": filtered tags are not kept in " + FFileName);
    TDBFIndexTag tag;
    tag.Name = name;
    tag.Expression = UpperAscii(expression);
    tag.Descending = def.Descending;
    tag.Unique = def.Unique;
    PrepareTag(tag);
    if (!tag.Prepared || !tag.PrepareError.empty())
        throw std::runtime_error("Index " + name + " on \"" + expression + "\": " + tag.PrepareError);
    const bool dBase7 = FVersion == 3;
    const int f = tag.Prepared->FieldNo;
    // The key type comes from the field type, or from the expression when the tag has no field.
    char t = f >= 0 ? FTable.GetFieldType(f) : ExpressionKeyType(*tag.Prepared);
    int length = 0;
    switch (t) {
        case 'C': length = f >= 0 ? FTable.GetFieldLength(f) : ExpressionTextLength(tag); break;
        case 'N': length = 12; break;
        case 'D': length = 8; break;
        // An F key is kept as N with 12 bytes. From a field it is accepted only in version 3
        // files, while from an expression it is always accepted.
        case 'F':
            if (!dBase7 && f >= 0) throw std::runtime_error(std::string("Unknown index type for field type ") + t);
            t = 'N';
            length = 12;
            break;
        case '@':
        case 'O':
            if (!dBase7) throw std::runtime_error(std::string("Unknown index type for field type ") + t);
            length = 8;
            break;
        case 'I':
        case '+':
            if (!dBase7) throw std::runtime_error(std::string("Unknown index type for field type ") + t);
            length = 4;
            break;
        default: throw std::runtime_error(std::string("Unknown index type for field type ") + t);
    }
    if (length < 1 || length > 100)
        throw std::runtime_error("Index " + name + ": a key of " + std::to_string(length) + " bytes cannot be kept");
    tag.KeyType = t;
    tag.KeyLength = length;
    const int recLen = length + 4;
    const uint8_t keyFormat = uint8_t(0x10 | (tag.Descending ? 0x08 : 0) | (tag.Unique ? 0x40 : 0));

    // The tag takes two blocks from the free page: its header and then its root. For example, page
    // 6 with 2 pages per block gives header 6, root 8 and next free 10.
    const uint32_t headerPage = DBFGetLE32(FHeader.data() + 32);
    const uint32_t root = headerPage + uint32_t(PagesPerBlock());
    DBFPutLE32(FHeader.data() + 32, root + uint32_t(PagesPerBlock()));
    std::string th(260, '\0');
    DBFPutLE32(th.data(), root);
    DBFPutLE32(th.data() + 4, uint32_t(PagesPerBlock()));
    th[8] = char(keyFormat);
    th[9] = t;
    th[11] = 0x57;
    PutLE16(th.data() + 12, unsigned(length));
    // Stores the same key capacity that EncodeNode allows.
    PutLE16(th.data() + 14, unsigned((FBlockBytes - 12) / recLen));
    PutLE16(th.data() + 18, unsigned(recLen));
    th[20] = 1;
    const std::string exprBytes = FEncoding ? FEncoding->FromUtf8(tag.Expression) : tag.Expression;
    // At most 219 bytes, so a zero byte stays within the 220 bytes that Open reads.
    if (exprBytes.size() > 219) throw std::runtime_error("Index " + name + ": its expression is too long");
    std::memcpy(th.data() + 24, exprBytes.data(), exprBytes.size());
    DBFPutLE32(th.data() + 248, root);
    // Offset 252 starts at the root, and AllocateNode chains new blocks from there.
    DBFPutLE32(th.data() + 252, root);
    PutToday(th.data() + 257);

    // Read before the push, so it equals the new tag's index.
    const int slot = GetIndexCount();
    tag.Root = root;
    tag.HeaderAddress = int64_t(headerPage) * 512;
    FTags.push_back(std::move(tag));
    FKeyRecLens.push_back(recLen);
    FTagHeaders.push_back(th);
    FHeaderPages.push_back(headerPage);
    WriteTagEntry(slot, headerPage, name, t, keyFormat);
    std::string block(size_t(FBlockBytes), '\0');
    std::memcpy(block.data(), th.data(), th.size());
    WriteBytes(int64_t(headerPage) * 512, block);
    // An all-zero block has a key count of 0 and a zero trailing pointer, which ReadNode reads as
    // an empty leaf.
    WriteBytes(int64_t(root) * 512, std::string(size_t(FBlockBytes), '\0'));
    PutLE16(FHeader.data() + 28, unsigned(GetIndexCount()));
    PutToday(FHeader.data() + 44);
    WriteFileHeader();
}

// Removes the tag from all four vectors and rewrites the later table entries one slot down. It
// then zeroes the slot that has become free and updates the count at 28. The tag's header and node
// blocks stay in the file, and the cached nodes are dropped because tag numbers have shifted.
void TMDXFile::DeleteIndex(const std::string& name) {
    std::string upper = UpperAscii(name);
    if (int(upper.size()) > NameLength()) upper.resize(size_t(NameLength()));
    const int idx = GetIndexNo(upper);
    if (idx < 0) throw std::runtime_error("Index " + upper + " not found");
    FTags.erase(FTags.begin() + idx);
    FKeyRecLens.erase(FKeyRecLens.begin() + idx);
    FTagHeaders.erase(FTagHeaders.begin() + idx);
    FHeaderPages.erase(FHeaderPages.begin() + idx);
    for (int i = idx; i < GetIndexCount(); ++i) {
        const std::string& th = FTagHeaders[size_t(i)];
        WriteTagEntry(i, FHeaderPages[size_t(i)], Tag(i).Name, th[9], uint8_t(th[8]));
    }
    WriteBytes(512 + int64_t(GetIndexCount() + 1) * TagEntrySize(), std::string(size_t(TagEntrySize()), '\0'));
    PutLE16(FHeader.data() + 28, unsigned(GetIndexCount()));
    PutToday(FHeader.data() + 44);
    WriteFileHeader();
    ForgetNodes();
}

// Lays out every tag again from the first page: n header blocks, then n root blocks, with the next
// free page after them and the file cut there. For example, version 3 with 2 pages per block and 3
// tags gives headers 6, 8 and 10, roots 12, 14 and 16, and truncation at 18*512 = 9216 bytes.
void TMDXFile::ZapIndex() {
    const int n = GetIndexCount();
    const uint32_t first = FVersion == 3 ? 6 : 4;
    const uint32_t ppb = uint32_t(PagesPerBlock());
    const uint32_t end = first + 2 * ppb * uint32_t(n);
    DBFPutLE32(FHeader.data() + 32, end);
    DBFPutLE32(FHeader.data() + 36, 0);
    DBFPutLE32(FHeader.data() + 40, 0);
    PutToday(FHeader.data() + 44);
    WriteFileHeader();
    for (int i = 0; i < n; ++i) {
        const uint32_t headerPage = first + ppb * uint32_t(i);
        const uint32_t root = first + ppb * uint32_t(n + i);
        std::string& th = FTagHeaders[size_t(i)];
        DBFPutLE32(th.data(), root);
        DBFPutLE32(th.data() + 4, ppb);
        th[20] = 1;
        // Clearing byte 246 lets BeforeFirstKey act again for the emptied tag.
        th[246] = 0;
        DBFPutLE32(th.data() + 248, root);
        DBFPutLE32(th.data() + 252, root);
        PutToday(th.data() + 257);
        FHeaderPages[size_t(i)] = headerPage;
        FTags[size_t(i)].Root = root;
        FTags[size_t(i)].HeaderAddress = int64_t(headerPage) * 512;
        WriteTagEntry(i, headerPage, Tag(i).Name, th[9], uint8_t(th[8]));
        std::string block(size_t(FBlockBytes), '\0');
        std::memcpy(block.data(), th.data(), th.size());
        WriteBytes(int64_t(headerPage) * 512, block);
        WriteBytes(int64_t(root) * 512, std::string(size_t(FBlockBytes), '\0'));
    }
    TruncateFile(int64_t(end) * 512);
    ForgetNodes();
}
