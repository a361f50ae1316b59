// Reading NDX files: the header block and nodes of one block each.
#include "dbf/UNDXFile.h"

#include "dbf/UDBFDBase.h"
#include "dbf/UDBFExpressionParser.h"
#include "dbf/UDBFValue.h"
#include "platform/UCodePages.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace {

// Every NDX block, the header at block 0 included, is 512 bytes long, so block n begins at byte n
// * 512.
constexpr int kBlock = 512;

[[noreturn]] void Damaged(const std::string& file, const std::string& what) {
    throw std::runtime_error("Index file " + file + " is damaged: " + what);
}

// Reads the first 8 bytes of a key as a double in the host's byte order, the same layout BuildKey
// writes; a key shorter than 8 bytes reads as 0.
double DoubleOf(const std::string& key) {
    double d = 0;
    if (key.size() >= 8) std::memcpy(&d, key.data(), 8);
    return d;
}

}  // namespace

// The stem drops the folder and the last extension, so "data/Cust.ndx" gives "CUST"; the cast to
// unsigned char keeps toupper defined for bytes above 127.
std::string DBFSingleTagName(const std::string& fileName) {
    std::string name = std::filesystem::path(fileName).stem().string();
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

void TNDXFile::Open() {
    FStream = std::make_unique<TDBFStream>(FFileName, TDBFOpenMode::ReadOnly);
    // The header fields used below sit at offsets 0 (root), 4 (block count), 12 (key length), 16
    // (key type), 18 (entry length), 23 (unique) and 24 (expression).
    const std::string h = ReadBytes(0, kBlock, "The header of the index file cannot be read");
    TDBFIndexTag tag;
    tag.Name = DBFSingleTagName(FFileName);
    tag.Root = DBFGetLE32(h.data());
    FBlockCount = DBFGetLE32(h.data() + 4);
    tag.KeyLength = DBFGetLE16(h.data() + 12);
    const int keyType = DBFGetLE16(h.data() + 16);
    FGroupLength = DBFGetLE16(h.data() + 18);
    tag.Unique = h[23] != 0;
    // An entry needs 8 bytes before its key, and 4 + 2 * entry length within 512 keeps room for at
    // least two entries per block; a key length of 10 needs an entry length of at least 18.
    if (tag.KeyLength < 1 || tag.KeyLength > 100 || FGroupLength < tag.KeyLength + 8 || 4 + 2 * FGroupLength > kBlock)
        Damaged(FFileName, "its key length or entry length is out of range");
    // Numeric keys are read and built as 8-byte doubles, so any other length cannot be compared.
    if (keyType != 0 && tag.KeyLength != 8) Damaged(FFileName, "a numeric key is not 8 bytes long");
    std::string expr(h.data() + 24, strnlen(h.data() + 24, kBlock - 24));
    while (!expr.empty() && (expr.back() == ' ')) expr.pop_back();
    while (!expr.empty() && (expr.front() == ' ')) expr.erase(0, 1);
    tag.Expression = FEncoding ? FEncoding->ToUtf8(expr) : expr;
    if (tag.Root < 1) Damaged(FFileName, "its root block is 0");
    // An expression that cannot be prepared does not stop opening: the tag is still added, with
    // the message kept in PrepareError.
    try {
        tag.Prepared = PrepareKeyExpression(FTable, tag.Expression);
    } catch (const std::exception& e) {
        tag.PrepareError = e.what();
    }
    // Each missing field overwrites PrepareError, so the last one named is reported.
    if (tag.Prepared)
        for (const auto& name : tag.Prepared->Fields)
            if (FTable.GetFieldNo(name) < 0) tag.PrepareError = "the table has no field " + name;
    // The header only tells text from numeric; a numeric tag is a date tag when its prepared
    // expression has type 'D', and N otherwise, also when nothing could be prepared.
    if (keyType == 0) tag.KeyType = 'C';
    else tag.KeyType = tag.Prepared && ExpressionKeyType(*tag.Prepared) == 'D' ? 'D' : 'N';
    FTags.clear();
    FTags.push_back(std::move(tag));
}

TDBFIndexNode TNDXFile::ReadNode(int idx, int64_t address) {
    const TDBFIndexTag& tag = Tag(idx);
    // Valid addresses run from 1 to the block count; with a count of 5, block 6 is rejected, and a
    // count of 0 turns the upper check off.
    if (address < 1 || (FBlockCount > 0 && address >= FBlockCount + 1))
        Damaged(FFileName, "a node points at block " + std::to_string(address));
    const std::string b = ReadBytes(address * kBlock, kBlock, "A node of the index file cannot be read");
    const int count = DBFGetLE16(b.data());
    TDBFIndexNode node;
    // A leaf's entries have no child; an interior node has a child even
    // without keys.
    node.IsLeaf = DBFGetLE32(b.data() + 4) == 0;
    // An interior node with a count of 3 yields 4 entries, the 4th carrying only its child and no
    // key.
    const int entries = node.IsLeaf ? count : count + 1;
    if (4 + int64_t(entries) * FGroupLength > kBlock)
        Damaged(FFileName, "block " + std::to_string(address) + " holds more keys than fit");
    for (int i = 0; i < entries; ++i) {
        const char* e = b.data() + 4 + size_t(i) * size_t(FGroupLength);
        TDBFIndexEntry entry;
        const uint32_t child = DBFGetLE32(e);
        if (node.IsLeaf) {
            if (child != 0) Damaged(FFileName, "block " + std::to_string(address) + " mixes leaf and interior keys");
            entry.RecNo = DBFGetLE32(e + 4);
            entry.Key.assign(e + 8, size_t(tag.KeyLength));
        } else {
            if (child == 0) Damaged(FFileName, "block " + std::to_string(address) + " has an empty child pointer");
            entry.Child = child;
            if (i < count) entry.Key.assign(e + 8, size_t(tag.KeyLength));
        }
        node.Entries.push_back(std::move(entry));
    }
    return node;
}

// Text keys compare bytewise over the shortest of both keys and the key length, so a key that is a
// prefix of the other compares equal.
int TNDXFile::CompareKeys(int idx, const std::string& a, const std::string& b) const {
    const TDBFIndexTag& tag = Tag(idx);
    if (tag.KeyType == 'C') {
        const int c = std::memcmp(a.data(), b.data(), size_t(std::min({a.size(), b.size(), size_t(tag.KeyLength)})));
        if (c != 0) return c < 0 ? -1 : 1;
        return 0;
    }
    const double x = DoubleOf(a), y = DoubleOf(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

std::string TNDXFile::BuildKey(int idx, const TDBFVariant& v) const {
    const TDBFIndexTag& tag = Tag(idx);
    if (tag.KeyType == 'C') return TextKey(v, tag.KeyLength, ' ');
    double d = 0;
    if (v.IsNull()) {
        d = 0;
    } else if (tag.KeyType == 'D') {
        double days;
        // Flooring rather than truncating puts a negative millisecond count such as -1 on day -1,
        // not day 0.
        if (v.Kind == dvString) {
            int64_t ms;
            if (!ParseDateTimeText(v.Text, ms)) throw std::runtime_error("'" + v.Text + "' is not a date");
            days = std::floor(double(ms) / 86400000.0);
        } else {
            days = v.AsDouble();
        }
        d = DBFJulianDay(days);
    } else if (v.Kind == dvString) {
        size_t used = 0;
        try {
            // stod reads a leading number and ignores the rest, so "12abc" gives 12; only text
            // with no number at all, or one out of range, raises.
            d = std::stod(v.Text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0) throw std::runtime_error("'" + v.Text + "' is not a number");
    } else if (v.IsNumber()) {
        d = v.AsDouble();
    } else {
        throw std::runtime_error("Wrong ValueType " + std::to_string(int(v.Kind)));
    }
    std::string k(8, '\0');
    std::memcpy(k.data(), &d, 8);
    return k;
}
