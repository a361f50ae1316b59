// Reading CDX files: the tag directory, the tags' 1024-byte headers, and
// interior and compressed leaf nodes. A node whose counts or packed entries
// do not fit inside it is reported as damaged, never read past.
#include "dbf/UCDXFile.h"

#include "dbf/UDBFDBase.h"
#include "dbf/UDBFExpressionParser.h"
#include "platform/UCodePages.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

constexpr int kNodeSize = 512;

[[noreturn]] void Damaged(const std::string& file, int64_t address, const char* what) {
    throw std::runtime_error("TCDXFile node exception: node at " + std::to_string(address) + " of " + file + " " +
                             what);
}

}  // namespace

TDBFIndexNode TCDXFile::DecodeNode(const std::string& b, int keyLength, char fill) const {
    TDBFIndexNode node;
    const uint16_t attributes = DBFGetLE16(b.data());
    const int n = DBFGetLE16(b.data() + 2);
    node.LeftSibling = int32_t(DBFGetLE32(b.data() + 4));
    node.RightSibling = int32_t(DBFGetLE32(b.data() + 8));
    node.IsLeaf = (attributes & 0x02) != 0;
    if (!node.IsLeaf) {
        const int recLen = keyLength + 8;
        if (12 + n * recLen > kNodeSize) Damaged(FFileName, 0, "holds more records than fit");
        for (int i = 0; i < n; ++i) {
            const char* r = b.data() + 12 + size_t(i) * recLen;
            TDBFIndexEntry e;
            e.Key.assign(r, size_t(keyLength));
            e.RecNo = DBFGetBE32(r + keyLength);
            e.Child = DBFGetBE32(r + keyLength + 4);
            node.Entries.push_back(std::move(e));
        }
        return node;
    }
    const uint32_t recMask = DBFGetLE32(b.data() + 14);
    const unsigned dupMask = static_cast<unsigned char>(b[18]);
    const unsigned trailMask = static_cast<unsigned char>(b[19]);
    const int recBits = static_cast<unsigned char>(b[20]);
    const int dupBits = static_cast<unsigned char>(b[21]);
    const int bytesPerEntry = static_cast<unsigned char>(b[23]);
    if (n > 0 && (bytesPerEntry < 1 || bytesPerEntry > 8 || 24 + n * bytesPerEntry > kNodeSize))
        Damaged(FFileName, 0, "has entries that do not fit");
    int keyPos = kNodeSize;
    std::string prev;
    for (int i = 0; i < n; ++i) {
        uint64_t v = 0;
        for (int k = bytesPerEntry - 1; k >= 0; --k)
            v = (v << 8) | static_cast<unsigned char>(b[24 + i * bytesPerEntry + k]);
        const uint32_t recNo = uint32_t(v) & recMask;
        const int dup = int((v >> recBits) & dupMask);
        const int trail = int((v >> (recBits + dupBits)) & trailMask);
        const int stored = keyLength - dup - trail;
        if (stored < 0 || dup > int(prev.size()) || (i == 0 && dup != 0)) Damaged(FFileName, 0, "has a bad packed key");
        keyPos -= stored;
        if (keyPos < 24 + n * bytesPerEntry) Damaged(FFileName, 0, "has keys that overlap its entries");
        std::string key = prev.substr(0, size_t(dup));
        key.append(b, size_t(keyPos), size_t(stored));
        key.append(size_t(trail), fill);
        TDBFIndexEntry e;
        e.Key = key;
        e.RecNo = recNo;
        node.Entries.push_back(std::move(e));
        prev = std::move(key);
    }
    return node;
}

void TCDXFile::ReadDirectory(int64_t address, std::vector<TDBFIndexEntry>& out, int depth) {
    if (depth > 16) Damaged(FFileName, address, "makes the tag directory too deep");
    const std::string b = ReadBytes(address, kNodeSize, "TCDXFile node exception");
    const TDBFIndexNode node = DecodeNode(b, FDirectoryKeyLength, ' ');
    if (node.IsLeaf) {
        out.insert(out.end(), node.Entries.begin(), node.Entries.end());
        return;
    }
    for (const auto& e : node.Entries) ReadDirectory(e.Child, out, depth + 1);
}

void TCDXFile::Open() {
    FStream = std::make_unique<TDBFStream>(FFileName, TDBFOpenMode::ReadOnly);
    const std::string h = ReadBytes(0, 1024, "TCDXFile.Open exception");
    FDirectoryKeyLength = DBFGetLE16(h.data() + 12);
    if (FDirectoryKeyLength < 1 || FDirectoryKeyLength + 8 > 500)
        throw std::runtime_error("TCDXFile.Open exception: the header of " + FFileName + " is damaged");
    std::vector<TDBFIndexEntry> dir;
    ReadDirectory(DBFGetLE32(h.data()), dir, 0);
    FTags.clear();
    for (const auto& d : dir) {
        const std::string th = ReadBytes(d.RecNo, 1024, "TCDXFile node exception");
        TDBFIndexTag tag;
        tag.Name = d.Key;
        while (!tag.Name.empty() && (tag.Name.back() == ' ' || tag.Name.back() == 0)) tag.Name.pop_back();
        tag.Root = DBFGetLE32(th.data());
        tag.KeyLength = DBFGetLE16(th.data() + 12);
        const unsigned char options = static_cast<unsigned char>(th[14]);
        tag.Unique = (options & 0x01) != 0;
        tag.Candidate = (options & 0x04) != 0;
        tag.Descending = DBFGetLE16(th.data() + 502) != 0;
        const char* pool = th.data() + 512;
        const size_t exprLen = strnlen(pool, 512);
        const std::string expr(pool, exprLen);
        std::string filter;
        if (exprLen + 1 < 512) filter.assign(pool + exprLen + 1, strnlen(pool + exprLen + 1, 512 - exprLen - 1));
        tag.Expression = FEncoding ? FEncoding->ToUtf8(expr) : expr;
        tag.Filter = FEncoding ? FEncoding->ToUtf8(filter) : filter;
        if (tag.KeyLength < 1 || tag.KeyLength + 8 > 500)
            throw std::runtime_error("TCDXFile node exception: tag " + tag.Name + " of " + FFileName + " is damaged");
        try {
            tag.Prepared = PrepareKeyExpression(FTable, tag.Expression);
        } catch (const std::exception& e) {
            tag.PrepareError = e.what();
        }
        if (tag.Prepared && tag.Prepared->FieldNo >= 0) {
            tag.KeyType = FTable.GetFieldType(tag.Prepared->FieldNo);
            // The null marker byte lengthens the key by one; a nullable
            // field whose tag has the plain length was indexed without it.
            const char t = tag.KeyType;
            const int plain = t == 'N' || t == 'F' || t == 'B' || t == 'D' || t == 'T' || t == 'Y' ? 8
                              : t == 'I'                                                           ? 4
                                         : FTable.GetFieldLength(tag.Prepared->FieldNo);
            tag.Nullable = FTable.GetFieldNullable(tag.Prepared->FieldNo) && tag.KeyLength == plain + 1;
        } else if (tag.Prepared) {
            tag.KeyType = ExpressionKeyType(*tag.Prepared);
            // A key over a nullable field carries the null marker byte.
            for (const auto& name : tag.Prepared->Fields) {
                const int f = FTable.GetFieldNo(name);
                if (f < 0) tag.PrepareError = "the table has no field " + name;
                else if (FTable.GetFieldNullable(f)) tag.Nullable = true;
            }
        } else {
            tag.KeyType = 'C';  // how its leaves are filled cannot be told; text is the common case
        }
        FTags.push_back(std::move(tag));
    }
}

TDBFIndexNode TCDXFile::ReadNode(int idx, int64_t address) {
    const std::string b = ReadBytes(address, kNodeSize, "TCDXFile node exception");
    const TDBFIndexTag& tag = Tag(idx);
    const char t = tag.KeyType;
    return DecodeNode(b, tag.KeyLength, t == 'C' ? ' ' : '\0');
}

int TCDXFile::CompareKeys(int idx, const std::string& a, const std::string& b) const {
    const TDBFIndexTag& tag = Tag(idx);
    switch (tag.KeyType) {
        case 'C':
        case 'Q':
        case 'V':
            for (int i = 0; i < tag.KeyLength; ++i) {
                const unsigned char x = a[size_t(i)], y = b[size_t(i)];
                if (x == 0 && y == 0) return 0;
                if (x != y) return x < y ? -1 : 1;
            }
            return 0;
        case 'B':
        case 'D':
        case 'F':
        case 'I':
        case 'L':
        case 'N':
        case 'T':
        case 'Y': {
            const int c = std::memcmp(a.data(), b.data(), size_t(tag.KeyLength));
            return c < 0 ? -1 : c > 0;
        }
        default: throw std::runtime_error(std::string("Unknown type ") + tag.KeyType + " or cannot be indexed");
    }
}

std::string TCDXFile::BuildKey(int idx, const TDBFVariant& v) const {
    const TDBFIndexTag& tag = Tag(idx);
    const int len = tag.KeyLength - (tag.Nullable ? 1 : 0);
    const char fill = tag.KeyType == 'C' ? ' ' : '\0';
    if (v.IsNull()) {
        if (tag.Nullable || tag.KeyType == 'C' || tag.KeyType == 'V' || tag.KeyType == 'Q')
            return std::string(size_t(tag.KeyLength), fill);
        return std::string(size_t(tag.KeyLength), '\0');
    }
    std::string k;
    switch (tag.KeyType) {
        case 'C': k = TextKey(v, len, ' '); break;
        case 'V':
        case 'Q': k = TextKey(v, len, '\0'); break;
        case 'N':
        case 'F':
        case 'B':
            if (!v.IsNumber()) throw std::runtime_error("Wrong ValueType " + std::to_string(int(v.Kind)));
            k = DBFSortableDouble(v.AsDouble());
            break;
        case 'D':
        case 'T': {
            double days;
            if (v.Kind == dvString) {
                int64_t ms;
                if (!ParseDateTimeText(v.Text, ms)) throw std::runtime_error("'" + v.Text + "' is not a date");
                days = double(ms) / 86400000.0;
            } else {
                days = v.AsDouble();
            }
            if (tag.KeyType == 'D') days = std::floor(days);
            k = DBFSortableDouble(DBFJulianDay(days));
            break;
        }
        case 'Y': {
            const int64_t scaled = v.Kind == dvCurrency ? v.Int : std::llround(v.AsDouble() * 10000.0);
            k.assign(8, '\0');
            DBFPutBE64(k.data(), uint64_t(scaled) ^ (uint64_t(1) << 63));
            break;
        }
        case 'I': {
            if (!v.IsNumber()) throw std::runtime_error("Wrong ValueType " + std::to_string(int(v.Kind)));
            const int64_t i = v.IsIntegral() ? v.Int : int64_t(v.AsDouble());
            if (i < INT32_MIN || i > INT32_MAX)
                throw std::runtime_error("Integer value " + std::to_string(i) + " out of range");
            k.assign(4, '\0');
            DBFPutBE32(k.data(), uint32_t(int32_t(i)) ^ 0x80000000u);
            break;
        }
        case 'L': k = v.Int ? "T" : "F"; break;
        default: throw std::runtime_error(std::string("Unknown fType ") + tag.KeyType);
    }
    if (tag.Nullable) k.insert(k.begin(), char(0x80));
    k.resize(size_t(tag.KeyLength), fill);
    return k;
}
