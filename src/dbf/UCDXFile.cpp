// CDX files: the tag directory, the tags' 1024-byte headers, and interior
// and compressed leaf nodes, read and written. A node whose counts or packed
// entries do not fit inside it is reported as damaged, never read past.
// Nodes and tag headers are placed at multiples of 512 bytes.
#include "dbf/UCDXFile.h"

#include "dbf/UDBFDBase.h"
#include "dbf/UDBFExpressionParser.h"
#include "platform/UCodePages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

// Every interior and leaf node takes one 512-byte block, while tag headers take two blocks.
constexpr int kNodeSize = 512;

// Always throws. DecodeNode passes address 0 because it is not given the node's position.
[[noreturn]] void Damaged(const std::string& file, int64_t address, const char* what) {
    throw std::runtime_error("TCDXFile node exception: node at " + std::to_string(address) + " of " + file + " " +
                             what);
}

}  // namespace

// Decodes one 512-byte node. The 12-byte header holds the attribute word (0x02 marks a leaf), the
// entry count and the left and right sibling addresses. Fixed-size interior records or packed leaf
// entries follow. fill rebuilds the trailing bytes that leaves do not store.
TDBFIndexNode TCDXFile::DecodeNode(const std::string& b, int keyLength, char fill) const {
    TDBFIndexNode node;
    const uint16_t attributes = DBFGetLE16(b.data());
    const int n = DBFGetLE16(b.data() + 2);
    node.LeftSibling = int32_t(DBFGetLE32(b.data() + 4));
    node.RightSibling = int32_t(DBFGetLE32(b.data() + 8));
    node.IsLeaf = (attributes & 0x02) != 0;
    if (!node.IsLeaf) {
        // An interior record is the key bytes followed by a big-endian record number and a
        // big-endian child address. With keyLength 10 each record is 18 bytes, so 27 fit after the
        // header (12 + 27 * 18 = 498) and 28 do not.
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
    // The leaf header fields from offset 14 give the masks and bit widths that split each packed
    // entry into a record number, a count of bytes copied from the previous key and a count of
    // trailing fill bytes.
    const uint32_t recMask = DBFGetLE32(b.data() + 14);
    const unsigned dupMask = static_cast<unsigned char>(b[18]);
    const unsigned trailMask = static_cast<unsigned char>(b[19]);
    const int recBits = static_cast<unsigned char>(b[20]);
    const int dupBits = static_cast<unsigned char>(b[21]);
    const int bytesPerEntry = static_cast<unsigned char>(b[23]);
    // A width outside 1..8 could not be gathered into the 64-bit accumulator. The size check keeps
    // the entry array, which starts at offset 24, inside the node.
    if (n > 0 && (bytesPerEntry < 1 || bytesPerEntry > 8 || 24 + n * bytesPerEntry > kNodeSize))
        Damaged(FFileName, 0, "has entries that do not fit");
    // Key bytes are packed from the node's end backwards, so keyPos starts at 512 and drops by
    // each key's stored length.
    int keyPos = kNodeSize;
    std::string prev;
    for (int i = 0; i < n; ++i) {
        uint64_t v = 0;
        // Entries are little-endian, so the highest byte is shifted in first. With recMask 0xFFFF,
        // recBits 16, dupBits 4 and 4-bit masks, v = 0x320007 gives record 7, dup 2 and trail 3.
        for (int k = bytesPerEntry - 1; k >= 0; --k)
            v = (v << 8) | static_cast<unsigned char>(b[24 + i * bytesPerEntry + k]);
        const uint32_t recNo = uint32_t(v) & recMask;
        const int dup = int((v >> recBits) & dupMask);
        const int trail = int((v >> (recBits + dupBits)) & trailMask);
        const int stored = keyLength - dup - trail;
        // The first key has no predecessor to copy from, and no key may copy more bytes than the
        // previous rebuilt key holds.
        if (stored < 0 || dup > int(prev.size()) || (i == 0 && dup != 0)) Damaged(FFileName, 0, "has a bad packed key");
        keyPos -= stored;
        // The key area growing down must not reach the entry array growing up.
        if (keyPos < 24 + n * bytesPerEntry) Damaged(FFileName, 0, "has keys that overlap its entries");
        // A full key is dup leading bytes of the previous key, then the stored bytes, then trail
        // fill bytes. With keyLength 6, previous "KLMN  ", dup 3, stored "Z" and trail 2, the
        // result is "KLMZ  ".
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

// Collects the directory's leaf entries in tree order, descending through interior children. Each
// entry's Key is a padded tag name and its RecNo is the address of that tag's header. The depth
// limit stops child addresses that loop back from recursing without end.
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

// Reads the 1024-byte file header for the directory's key length and address, then reads every tag
// header the directory lists. This fills FTags, which Tag, ReadNode, CompareKeys and BuildKey
// read.
void TCDXFile::Open() {
    ForgetNodes();
    FStream =
        std::make_unique<TDBFStream>(FFileName, FWritable ? TDBFOpenMode::ReadWriteShared : TDBFOpenMode::ReadOnly);
    if (FWritable) FStream->SetReadAhead(0);
    // New blocks are placed from the file's end, rounded up to a multiple of 512. A 1700-byte file
    // gives FNextFree 2048.
    FNextFree = (FStream->Size() + kNodeSize - 1) / kNodeSize * kNodeSize;
    const std::string h = ReadBytes(0, 1024, "TCDXFile.Open exception");
    FDirectoryKeyLength = DBFGetLE16(h.data() + 12);
    // A directory key plus its 8 bytes of record and child must fit in the 500 bytes an interior
    // node has for records, so that at least one record fits.
    if (FDirectoryKeyLength < 1 || FDirectoryKeyLength + 8 > 500)
        throw std::runtime_error("TCDXFile.Open exception: the header of " + FFileName + " is damaged");
    std::vector<TDBFIndexEntry> dir;
    FDirectoryAddress = DBFGetLE32(h.data());
    ReadDirectory(FDirectoryAddress, dir, 0);
    FTags.clear();
    for (const auto& d : dir) {
        const std::string th = ReadBytes(d.RecNo, 1024, "TCDXFile node exception");
        TDBFIndexTag tag;
        tag.Name = d.Key;
        tag.HeaderAddress = d.RecNo;
        while (!tag.Name.empty() && (tag.Name.back() == ' ' || tag.Name.back() == 0)) tag.Name.pop_back();
        // Tag header fields read here: root address at 0, key length at 12, option bits at 14,
        // descending flag at 502. From offset 512 comes the expression, and after its zero byte
        // comes the filter.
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
        // A filter is read only if a byte remains after the expression's terminator. strnlen keeps
        // both reads inside the 512-byte pool.
        if (exprLen + 1 < 512) filter.assign(pool + exprLen + 1, strnlen(pool + exprLen + 1, 512 - exprLen - 1));
        tag.Expression = FEncoding ? FEncoding->ToUtf8(expr) : expr;
        tag.Filter = FEncoding ? FEncoding->ToUtf8(filter) : filter;
        if (tag.KeyLength < 1 || tag.KeyLength + 8 > 500)
            throw std::runtime_error("TCDXFile node exception: tag " + tag.Name + " of " + FFileName + " is damaged");
        PrepareTag(tag);
        if (tag.Prepared && tag.Prepared->FieldNo >= 0) {
            tag.KeyType = FTable.GetFieldType(tag.Prepared->FieldNo);
            // The null marker byte lengthens the key by one; a nullable
            // field whose tag has the plain length was indexed without it.
            const char t = tag.KeyType;
            // plain is the key length without a null marker. For example, a nullable 'I' field
            // whose tag has KeyLength 5 is Nullable, while one with KeyLength 4 is not.
            const int plain = t == 'N' || t == 'F' || t == 'B' || t == 'D' || t == 'T' || t == 'Y' ? 8
                              : t == 'I'                                                           ? 4
                                         : FTable.GetFieldLength(tag.Prepared->FieldNo);
            tag.Nullable = FTable.GetFieldNullable(tag.Prepared->FieldNo) && tag.KeyLength == plain + 1;
        } else if (tag.Prepared) {
            // Any nullable field the expression reads makes its keys carry the marker. A field the
            // table lacks is recorded in PrepareError rather than thrown, so the file still opens.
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
    // Character keys are padded with spaces and all other types with zero bytes. The fill handed
    // to DecodeNode therefore follows the tag's key type.
    return DecodeNode(b, tag.KeyLength, t == 'C' ? ' ' : '\0');
}

// Returns -1, 0 or 1 and reads KeyLength bytes of both keys, so both must be at least that long.
// Text keys compare as unsigned bytes and count as equal at the first position where both hold
// zero, so any bytes after a shared zero are ignored. For the other types, BuildKey produces bytes
// that sort in value order, so memcmp is enough.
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

// Turns a value into a key of exactly KeyLength bytes that orders correctly under CompareKeys. A
// nullable tag spends its first byte on the marker, so the value part gets len = KeyLength - 1
// bytes.
std::string TCDXFile::BuildKey(int idx, const TDBFVariant& v) const {
    const TDBFIndexTag& tag = Tag(idx);
    const int len = tag.KeyLength - (tag.Nullable ? 1 : 0);
    const char fill = tag.KeyType == 'C' ? ' ' : '\0';
    // A null becomes KeyLength fill bytes. Non-null keys of a nullable tag start with 0x80, and
    // both fill bytes (space and zero) are below 0x80, so on such a tag nulls sort before every
    // value.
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
            // Date text is parsed to milliseconds and then converted to days, e.g. 129600000 ms is
            // 1.5 days. 'D' keys floor away the time of day; 'T' keys keep it.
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
            // Currency is scaled by 10000, so 12.34 becomes 123400. Flipping the top bit makes
            // big-endian bytes of signed values sort numerically: -1 becomes 7FFF...FF and 0
            // becomes 8000...00.
            const int64_t scaled = v.Kind == dvCurrency ? v.Int : std::llround(v.AsDouble() * 10000.0);
            k.assign(8, '\0');
            DBFPutBE64(k.data(), uint64_t(scaled) ^ (uint64_t(1) << 63));
            break;
        }
        case 'I': {
            if (!v.IsNumber()) throw std::runtime_error("Wrong ValueType " + std::to_string(int(v.Kind)));
            // Values outside 32 bits are rejected. The sign bit is flipped as for currency, so -1
            // is stored as 7F FF FF FF and 0 as 80 00 00 00.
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
    // The 0x80 marker goes in front of non-null keys. resize then pads with fill, or cuts, to
    // exactly KeyLength bytes.
    if (tag.Nullable) k.insert(k.begin(), char(0x80));
    k.resize(size_t(tag.KeyLength), fill);
    return k;
}

// --- writing ---------------------------------------------------------------

namespace {

void PutLE16(char* p, unsigned v) {
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
}

// Returns the number of bits needed to hold v, capped at 63. For example, 0 needs 0 bits, 10 needs
// 4 and 65535 needs 16.
int BitsFor(uint64_t v) {
    int b = 0;
    while (b < 63 && (uint64_t(1) << b) <= v) ++b;
    return b;
}

std::string UpperAscii(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string LowerAscii(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Reverses DecodeNode by filling b with one 512-byte node. Returns false when the entries do not
// fit, and b is then only partly filled. The attribute word has 1 for a root and 2 for a leaf.
bool EncodeCDXNode(const TDBFIndexNode& node, bool isRoot, int keyLength, char fill, std::string& b) {
    b.assign(size_t(kNodeSize), '\0');
    const int n = int(node.Entries.size());
    PutLE16(b.data(), unsigned((isRoot ? 1 : 0) | (node.IsLeaf ? 2 : 0)));
    PutLE16(b.data() + 2, unsigned(n));
    DBFPutLE32(b.data() + 4, uint32_t(int32_t(node.LeftSibling)));
    DBFPutLE32(b.data() + 8, uint32_t(int32_t(node.RightSibling)));
    if (!node.IsLeaf) {
        const int recLen = keyLength + 8;
        // Interior records get the 500 bytes after the header. With keyLength 10, 27 records (486
        // bytes) fit and 28 do not.
        if (12 + n * recLen > 500 + 12) return false;
        for (int i = 0; i < n; ++i) {
            const TDBFIndexEntry& e = node.Entries[size_t(i)];
            char* r = b.data() + 12 + size_t(i) * recLen;
            std::memcpy(r, e.Key.data(), std::min(e.Key.size(), size_t(keyLength)));
            DBFPutBE32(r + keyLength, e.RecNo);
            DBFPutBE32(r + keyLength + 4, uint32_t(e.Child));
        }
        return true;
    }
    // The dup and trail counts range over 0..keyLength, so each gets BitsFor(keyLength) bits, and
    // record numbers get at least 16 bits. Any spare bits from rounding up to whole bytes go to
    // the record number. keyLength 10 gives 4-bit counts and 3 bytes per entry (recBits 16). A
    // record 100000 needs 17 bits, giving 4 bytes per entry and recBits 24.
    const int countBits = BitsFor(uint64_t(keyLength));
    uint32_t maxRec = 65535;
    for (const auto& e : node.Entries) maxRec = std::max(maxRec, e.RecNo);
    int recBits = BitsFor(maxRec);
    const int bytesPerEntry = (recBits + 2 * countBits + 7) / 8;
    recBits = bytesPerEntry * 8 - 2 * countBits;
    // free is the gap between the entry array and the key bytes. Each stored key shrinks it, and
    // the final value is written at offset 12.
    int free = kNodeSize - 24 - n * bytesPerEntry;
    if (free < 0) return false;
    int keyPos = kNodeSize;
    const std::string* prev = nullptr;
    int prevTrail = 0;
    for (int i = 0; i < n; ++i) {
        const std::string& key = node.Entries[size_t(i)].Key;
        if (int(key.size()) != keyLength) return false;
        int trail = 0;
        while (trail < keyLength && key[size_t(keyLength - 1 - trail)] == fill) ++trail;
        // Duplicated bytes come from the previous key's stored part only (not
        // from its trailing fill), as readers that rebuild the fill as zero
        // bytes need.
        int dup = 0;
        if (prev)
            while (dup < keyLength - trail && dup < keyLength - prevTrail && (*prev)[size_t(dup)] == key[size_t(dup)])
                ++dup;
        prevTrail = trail;
        // With keyLength 8, previous "ABCD    " (prevTrail 4) and key "ABX     ", trail is 5 and
        // dup is 2. So stored is 1 and only "X" is written.
        const int stored = keyLength - dup - trail;
        free -= stored;
        if (free < 0) return false;
        keyPos -= stored;
        std::memcpy(b.data() + keyPos, key.data() + dup, size_t(stored));
        // The packed entry holds the record number in the low recBits, then dup, then trail. It is
        // written little-endian in bytesPerEntry bytes, the order DecodeNode reads.
        const uint64_t packed = uint64_t(node.Entries[size_t(i)].RecNo) | (uint64_t(dup) << recBits) |
                                (uint64_t(trail) << (recBits + countBits));
        for (int k = 0; k < bytesPerEntry; ++k)
            b[size_t(24 + i * bytesPerEntry + k)] = char((packed >> (8 * k)) & 0xFF);
        prev = &key;
    }
    PutLE16(b.data() + 12, unsigned(free));
    // Each mask matches its width: recBits 16 gives 0xFFFF, and 4-bit counts give 0x0F for both
    // the dup and trail masks.
    DBFPutLE32(b.data() + 14, recBits >= 32 ? 0xFFFFFFFFu : uint32_t((uint64_t(1) << recBits) - 1));
    b[18] = char((1 << countBits) - 1);
    b[19] = char((1 << countBits) - 1);
    b[20] = char(recBits);
    b[21] = char(countBits);
    b[22] = char(countBits);
    b[23] = char(bytesPerEntry);
    return true;
}

bool TCDXFile::EncodeNode(int idx, const TDBFIndexNode& node, bool isRoot, std::string& bytes) const {
    const TDBFIndexTag& tag = Tag(idx);
    return EncodeCDXNode(node, isRoot, tag.KeyLength, tag.KeyType == 'C' ? ' ' : '\0', bytes);
}

// Takes the next 512-byte block at FNextFree and moves FNextFree past it. Only ZapIndex and Open
// set FNextFree back.
int64_t TCDXFile::AllocateNode(int, TDBFIndexNode&) {
    const int64_t at = FNextFree;
    FNextFree += kNodeSize;
    return at;
}

// Only a directory held in a single leaf node can be changed. Callers edit the returned entries
// and encode the node again at FDirectoryAddress.
TDBFIndexNode TCDXFile::DirectoryRoot() {
    const std::string b = ReadBytes(FDirectoryAddress, kNodeSize, "TCDXFile node exception");
    TDBFIndexNode dir = DecodeNode(b, FDirectoryKeyLength, ' ');
    dir.Address = FDirectoryAddress;
    if (!dir.IsLeaf)
        throw std::runtime_error("The tag directory of " + FFileName +
                                 " spans several nodes; its tags cannot be added or removed here");
    return dir;
}

// Writes a new file. The 1024-byte header points to a directory at 1024 with 10-byte names, and an
// empty directory node is written there. Each requested tag is then added through AddIndex, so
// tags are allocated from 1536 on.
void TCDXFile::Create(const std::vector<TIndexFieldValue>& tags) {
    ForgetNodes();
    FTags.clear();
    FWritable = true;
    FStream = std::make_unique<TDBFStream>(FFileName, TDBFOpenMode::CreateShared);
    FStream->SetReadAhead(0);
    std::string h(1024, '\0');
    DBFPutLE32(h.data(), 1024);
    PutLE16(h.data() + 12, 10);
    h[14] = char(0xE0);
    h[15] = 1;
    PutLE16(h.data() + 504, 1);
    PutLE16(h.data() + 506, 1);
    PutLE16(h.data() + 510, 1);
    WriteBytes(0, h);
    FDirectoryKeyLength = 10;
    FDirectoryAddress = 1024;
    TDBFIndexNode dir;
    std::string b;
    EncodeCDXNode(dir, true, FDirectoryKeyLength, ' ', b);
    WriteBytes(FDirectoryAddress, b);
    FNextFree = FDirectoryAddress + kNodeSize;
    for (const auto& t : tags) AddIndex(t);
}

// Checks the definition, works out the key length, takes a 1024-byte header and a 512-byte root at
// FNextFree, and links the name into the directory. The directory is encoded before any bytes are
// written, so a full directory throws before the file changes.
void TCDXFile::AddIndex(const TIndexFieldValue& def) {
    std::string expression = def.Expression, name = def.IndexName;
    if (def.FieldNo >= 0) {
        if (expression.empty()) expression = FTable.GetFieldName(def.FieldNo);
        if (name.empty()) name = FTable.GetFieldName(def.FieldNo);
    }
    if (expression.empty() || name.empty())
        throw std::runtime_error("An index of " + FFileName + " needs a name and a field or an expression");
    name = UpperAscii(name);
    // Names are upper-cased and cut to the directory key length before the duplicate check, so two
    // long names sharing their first 10 bytes collide in a file made by Create.
    if (int(name.size()) > FDirectoryKeyLength) name.resize(size_t(FDirectoryKeyLength));
    if (GetIndexNo(name) >= 0) throw std::runtime_error("Index " + name + " already exists");
    TDBFIndexTag tag;
    tag.Name = name;
    tag.Expression = LowerAscii(expression);
    tag.Filter = def.Filter;
    tag.Descending = def.Descending;
    tag.Unique = def.Unique;
    tag.Candidate = def.Candidate;
    PrepareTag(tag);
    std::string why;
    if (!tag.Prepared || !tag.PrepareError.empty())
        throw std::runtime_error("Index " + name + " on \"" + expression + "\": " + tag.PrepareError);
    if (!tag.Filter.empty() && !tag.FilterNotDeleted && (!tag.PreparedFilter || !tag.FilterError.empty()))
        throw std::runtime_error("Index " + name + " with filter \"" + tag.Filter + "\": " + tag.FilterError);
    // The key length depends on the type: text uses the field length, numbers and dates use 8
    // bytes, integers use 4. A nullable key adds one byte for the marker, so a nullable 'N' field
    // gives 9.
    int length = 0;
    const int f = tag.Prepared->FieldNo;
    if (f >= 0) {
        const char t = FTable.GetFieldType(f);
        switch (t) {
            case 'C':
            case 'V':
            case 'Q': length = FTable.GetFieldLength(f); break;
            case 'N':
            case 'F':
            case 'B':
            case 'D':
            case 'T':
            case 'Y': length = 8; break;
            case 'I': length = 4; break;
            default: throw std::runtime_error(std::string("Unknown index type for field type ") + t);
        }
        tag.KeyType = t;
        tag.Nullable = FTable.GetFieldNullable(f);
    } else {
        tag.KeyType = ExpressionKeyType(*tag.Prepared);
        switch (tag.KeyType) {
            case 'C': length = ExpressionTextLength(tag); break;
            case 'N':
            case 'F':
            case 'B':
            case 'D':
            case 'T':
            case 'Y': length = 8; break;
            case 'I': length = 4; break;
            default: throw std::runtime_error(std::string("Unknown index type for field type ") + tag.KeyType);
        }
        for (const auto& field : tag.Prepared->Fields)
            if (FTable.GetFieldNullable(FTable.GetFieldNo(field))) tag.Nullable = true;
    }
    if (tag.Nullable) ++length;
    if (length < 1 || length + 8 > 500)
        throw std::runtime_error("Index " + name + ": a key of " + std::to_string(length) + " bytes cannot be kept");
    tag.KeyLength = length;

    const int64_t header = FNextFree;
    // The root node follows its header directly. With FNextFree 1536, the header is at 1536, the
    // root at 2560 and the next allocation at 3072.
    const int64_t root = header + 1024;
    FNextFree = root + kNodeSize;
    std::string h(1024, '\0');
    DBFPutLE32(h.data(), uint32_t(root));
    PutLE16(h.data() + 12, unsigned(length));
    h[14] = char(0x60 | (tag.Unique ? 0x01 : 0) | (tag.Candidate ? 0x04 : 0) | (tag.Filter.empty() ? 0 : 0x08));
    h[15] = 1;
    PutLE16(h.data() + 502, tag.Descending ? 1 : 0);
    const std::string exprBytes = FEncoding ? FEncoding->FromUtf8(tag.Expression) : tag.Expression;
    const std::string filterBytes = FEncoding ? FEncoding->FromUtf8(tag.Filter) : tag.Filter;
    // Both texts and their zero terminators must fit in the 512-byte pool. The lengths stored at
    // 504 and 506 include the terminator.
    if (exprBytes.size() + filterBytes.size() + 2 > 512)
        throw std::runtime_error("Index " + name + ": its expression and filter are too long");
    PutLE16(h.data() + 504, unsigned(exprBytes.size() + 1));
    PutLE16(h.data() + 506, unsigned(filterBytes.size() + 1));
    PutLE16(h.data() + 510, unsigned(exprBytes.size() + 1));
    std::memcpy(h.data() + 512, exprBytes.data(), exprBytes.size());
    std::memcpy(h.data() + 512 + exprBytes.size() + 1, filterBytes.data(), filterBytes.size());

    TDBFIndexNode dir = DirectoryRoot();
    std::string nameKey = FEncoding ? FEncoding->FromUtf8(name) : name;
    nameKey.resize(size_t(FDirectoryKeyLength), ' ');
    TDBFIndexEntry entry;
    entry.Key = nameKey;
    entry.RecNo = uint32_t(header);
    // Inserting before the first larger name keeps the directory sorted by padded name.
    auto at = dir.Entries.begin();
    while (at != dir.Entries.end() && at->Key < nameKey) ++at;
    dir.Entries.insert(at, entry);
    std::string dirBytes;
    if (!EncodeCDXNode(dir, true, FDirectoryKeyLength, ' ', dirBytes))
        throw std::runtime_error("The tag directory of " + FFileName + " has no room for index " + name);

    // Header and root are written before the directory, so the tag becomes reachable only once
    // both exist.
    WriteBytes(header, h);
    TDBFIndexNode empty;
    empty.Address = root;
    std::string rootBytes;
    EncodeCDXNode(empty, true, length, tag.KeyType == 'C' ? ' ' : '\0', rootBytes);
    WriteBytes(root, rootBytes);
    WriteBytes(FDirectoryAddress, dirBytes);
    tag.Root = root;
    tag.HeaderAddress = header;
    FTags.push_back(std::move(tag));
}

// Drops the tag's directory entry, found by header address, and its FTags slot. Its header and
// node blocks are not released here.
void TCDXFile::DeleteIndex(const std::string& name) {
    std::string upper = UpperAscii(name);
    if (int(upper.size()) > FDirectoryKeyLength) upper.resize(size_t(FDirectoryKeyLength));
    const int idx = GetIndexNo(upper);
    if (idx < 0) throw std::runtime_error("Index " + upper + " not found");
    TDBFIndexNode dir = DirectoryRoot();
    const uint32_t header = uint32_t(Tag(idx).HeaderAddress);
    dir.Entries.erase(std::remove_if(dir.Entries.begin(), dir.Entries.end(),
                                     [header](const TDBFIndexEntry& e) { return e.RecNo == header; }),
                      dir.Entries.end());
    std::string b;
    EncodeCDXNode(dir, true, FDirectoryKeyLength, ' ', b);
    WriteBytes(FDirectoryAddress, b);
    FTags.erase(FTags.begin() + idx);
    ForgetNodes();
}

// Empties every tag by writing an empty root leaf at its root. The file is then truncated after
// the last header or root, which drops all other nodes, and FNextFree restarts at the rounded end.
// One tag with its header at 1536 and its root at 2560 truncates to 3072.
void TCDXFile::ZapIndex() {
    int64_t end = FDirectoryAddress + kNodeSize;
    for (const auto& tag : FTags) {
        TDBFIndexNode empty;
        empty.Address = tag.Root;
        std::string b;
        EncodeCDXNode(empty, true, tag.KeyLength, tag.KeyType == 'C' ? ' ' : '\0', b);
        WriteBytes(tag.Root, b);
        end = std::max({end, tag.HeaderAddress + 1024, tag.Root + kNodeSize});
    }
    TruncateFile(end);
    FNextFree = (end + kNodeSize - 1) / kNodeSize * kNodeSize;
    ForgetNodes();
}
