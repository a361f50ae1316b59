// Reading NTX files: the header page and the pages of the tree, handed on
// as a tree whose records are all in leaves.
#include "dbf/UNTXFile.h"

#include "dbf/UDBFDBase.h"
#include "dbf/UDBFExpressionParser.h"
#include "dbf/UDBFValue.h"
#include "dbf/UNDXFile.h"
#include "platform/UCodePages.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Pointers in NTX files are byte offsets, which must fall on these 1024-byte page boundaries.
constexpr int kPage = 1024;
// A node address: the page number (bits 0-25), the page number of the
// entry it carries down (bits 26-51, 0: none) and that entry's slot + 1
// (bits 52-62).
constexpr int kPageBits = 26;
// Page 5 carrying slot 2 of page 3 packs as 5 | 3 << 26 | 3 << 52; a top field of 0 means nothing
// is carried, and its 11 bits allow slots up to 2046.
constexpr int64_t kPageMask = (int64_t(1) << kPageBits) - 1;

int64_t Address(int64_t page, int64_t carriedPage, int carriedSlot) {
    return page | (carriedPage << kPageBits) | (int64_t(carriedSlot + 1) << (2 * kPageBits));
}

[[noreturn]] void Damaged(const std::string& file, const std::string& what) {
    throw std::runtime_error("Index file " + file + " is damaged: " + what);
}

// Turns a byte offset into a page number, rejecting offsets off a page boundary and pages beyond
// 26 bits so the packed fields never overlap; offset 0 gives page 0, which ReadPage rejects as the
// header.
int64_t PageOf(const std::string& file, uint32_t offset) {
    if (offset % kPage != 0 || offset / kPage > uint32_t(kPageMask))
        Damaged(file, "a page offset " + std::to_string(offset) + " is not a page");
    return offset / kPage;
}

}  // namespace

// For -12.5 with length 6 and 1 decimal, "%6.1f" gives " -12.5", the blank becomes "0-12.5", the
// sign "0012.5", and each digit d becomes '0' - d - 4, giving ",,+*.'"; 12.5 stays "0012.5".
std::string NTXNumberKey(double value, int length, int decimals) {
    if (!std::isfinite(value)) throw std::runtime_error("A number key cannot be made of an infinite value");
    char buf[400];
    std::snprintf(buf, sizeof buf, "%*.*f", length, decimals, value);
    std::string s = buf;
    // snprintf widens the text to fit the number, so anything longer than the key did not fit;
    // 12345.0 with length 6 and 1 decimal gives 7 characters and raises.
    if (int(s.size()) > length)
        throw std::runtime_error("The number " + s + " does not fit a key of " + std::to_string(length) +
                                 " characters");
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') s[i++] = '0';
    if (i < s.size() && s[i] == '-') {
        s[i] = '0';
        for (char& c : s)
            if (c >= '0' && c <= '9') c = char('0' - (c - '0') - 4);
    }
    return s;
}

void TNTXFile::Open() {
    FStream = std::make_unique<TDBFStream>(FFileName, TDBFOpenMode::ReadOnly);
    const std::string h = ReadBytes(0, kPage, "The header of the index file cannot be read");
    const int signature = DBFGetLE16(h.data());
    if (signature != 3 && signature != 6)
        Damaged(FFileName, "its signature " + std::to_string(signature) + " is not 3 or 6");
    TDBFIndexTag tag;
    tag.Name = DBFSingleTagName(FFileName);
    // The root offset at byte 4 becomes a page number; the root carries no entry.
    tag.Root = Address(PageOf(FFileName, DBFGetLE32(h.data() + 4)), 0, -1);
    FItemSize = DBFGetLE16(h.data() + 12);
    tag.KeyLength = DBFGetLE16(h.data() + 14);
    FDecimals = DBFGetLE16(h.data() + 16);
    FMaxItem = DBFGetLE16(h.data() + 18);
    // The header's count, Count + 1 offsets and Count + 1 entries must fit one page: an entry size
    // of 18 with 40 entries needs 2 + 82 + 41 * 18 = 822 bytes.
    if (tag.KeyLength < 1 || tag.KeyLength > 256 || FItemSize < tag.KeyLength + 8 || FMaxItem < 2 ||
        2 + 2 * (FMaxItem + 1) + int64_t(FMaxItem + 1) * FItemSize > kPage)
        Damaged(FFileName, "its key length, entry size or entries per page are out of range");
    std::string expr(h.data() + 22, strnlen(h.data() + 22, 256));
    tag.Unique = h[278] != 0;
    tag.Descending = h[280] != 0;
    std::string filter(h.data() + 282, strnlen(h.data() + 282, 256));
    auto trim = [](std::string s) {
        while (!s.empty() && (s.back() == ' ')) s.pop_back();
        while (!s.empty() && (s.front() == ' ')) s.erase(0, 1);
        return s;
    };
    expr = trim(expr);
    filter = trim(filter);
    tag.Expression = FEncoding ? FEncoding->ToUtf8(expr) : expr;
    tag.Filter = FEncoding ? FEncoding->ToUtf8(filter) : filter;
    try {
        tag.Prepared = PrepareKeyExpression(FTable, tag.Expression);
    } catch (const std::exception& e) {
        tag.PrepareError = e.what();
    }
    if (tag.Prepared)
        for (const auto& name : tag.Prepared->Fields)
            if (FTable.GetFieldNo(name) < 0) tag.PrepareError = "the table has no field " + name;
    // Any type other than N or D, including a failed preparation, is treated as text.
    tag.KeyType = tag.Prepared ? ExpressionKeyType(*tag.Prepared) : 'C';
    if (tag.KeyType != 'N' && tag.KeyType != 'D') tag.KeyType = 'C';
    FTags.clear();
    FTags.push_back(std::move(tag));
}

TNTXFile::TPage TNTXFile::ReadPage(int idx, int64_t page) {
    if (page < 1) Damaged(FFileName, "a page pointer names the header");
    const std::string b = ReadBytes(page * kPage, kPage, "A page of the index file cannot be read");
    TPage p;
    p.Count = DBFGetLE16(b.data());
    // Together with the header check this keeps the offset table inside the page.
    if (p.Count > FMaxItem) Damaged(FFileName, "page " + std::to_string(page) + " holds more keys than fit");
    const int keyLength = Tag(idx).KeyLength;
    // A page with n keys has n + 1 children, so the last offset contributes only its child
    // pointer.
    for (int i = 0; i <= p.Count; ++i) {
        const int offset = DBFGetLE16(b.data() + 2 + 2 * i);
        // Each offset must lie past the offset table and leave a whole entry before the page end.
        if (offset < 2 + 2 * (p.Count + 1) || offset + FItemSize > kPage)
            Damaged(FFileName, "page " + std::to_string(page) + " points at an entry outside it");
        const char* e = b.data() + offset;
        p.Children.push_back(DBFGetLE32(e));
        if (i == p.Count) break;
        p.RecNos.push_back(DBFGetLE32(e + 4));
        p.Keys.emplace_back(e + 8, size_t(keyLength));
    }
    return p;
}

TDBFIndexNode TNTXFile::ReadNode(int idx, int64_t address) {
    const int64_t page = address & kPageMask;
    const int64_t carriedPage = (address >> kPageBits) & kPageMask;
    // The carried entry is read again from its own page each time a node is read.
    const int carriedSlot = int(address >> (2 * kPageBits)) - 1;
    const TPage p = ReadPage(idx, page);
    TDBFIndexEntry carried;
    if (carriedSlot >= 0) {
        const TPage c = ReadPage(idx, carriedPage);
        if (carriedSlot >= c.Count) Damaged(FFileName, "an entry slot lies beyond its page");
        carried.Key = c.Keys[size_t(carriedSlot)];
        carried.RecNo = c.RecNos[size_t(carriedSlot)];
    }
    TDBFIndexNode node;
    bool leaf = true;
    // A page is a leaf only when all Count + 1 child pointers are 0; one with some zero pointers
    // is read as interior and then rejected below.
    for (uint32_t child : p.Children) leaf = leaf && child == 0;
    node.IsLeaf = leaf;
    if (leaf) {
        for (int i = 0; i < p.Count; ++i) node.Entries.push_back({p.Keys[size_t(i)], p.RecNos[size_t(i)], 0});
        // The carried entry sorts right after this subtree, so it becomes the leaf's last record.
        if (carriedSlot >= 0) node.Entries.push_back(carried);
        return node;
    }
    // Page 7 with keys K0 and K1 and children c0 to c2, carrying slot 1 of page 3, gives (K0, c0
    // carrying 7/0), (K1, c1 carrying 7/1) and (the carried key, c2 carrying 3/1).
    for (int i = 0; i <= p.Count; ++i) {
        if (p.Children[size_t(i)] == 0) Damaged(FFileName, "page " + std::to_string(page) + " lacks a child");
        const int64_t child = PageOf(FFileName, p.Children[size_t(i)]);
        TDBFIndexEntry e;
        if (i < p.Count) {
            // The child's subtree, then this entry carried down into it.
            e.Key = p.Keys[size_t(i)];
            e.Child = Address(child, page, i);
        } else {
            // The last child carries what this node carries; its key is
            // the highest of the subtree (none at the root).
            e.Key = carried.Key;
            e.Child = carriedSlot >= 0 ? Address(child, carriedPage, carriedSlot) : Address(child, 0, -1);
        }
        node.Entries.push_back(std::move(e));
    }
    return node;
}

int TNTXFile::CompareKeys(int idx, const std::string& a, const std::string& b) const {
    // All NTX keys are text, so one bytewise comparison over the shortest length serves every key
    // type.
    const size_t n = std::min({a.size(), b.size(), size_t(Tag(idx).KeyLength)});
    const int c = std::memcmp(a.data(), b.data(), n);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string TNTXFile::BuildKey(int idx, const TDBFVariant& v) const {
    const TDBFIndexTag& tag = Tag(idx);
    switch (tag.KeyType) {
        case 'N': {
            // A null number is keyed as zero.
            if (v.IsNull()) return NTXNumberKey(0, tag.KeyLength, FDecimals);
            if (v.Kind == dvString) {
                size_t used = 0;
                double d = 0;
                try {
                    d = std::stod(v.Text, &used);
                } catch (const std::exception&) {
                    used = 0;
                }
                if (used == 0) throw std::runtime_error("'" + v.Text + "' is not a number");
                return NTXNumberKey(d, tag.KeyLength, FDecimals);
            }
            if (!v.IsNumber()) throw std::runtime_error("Wrong ValueType " + std::to_string(int(v.Kind)));
            return NTXNumberKey(v.AsDouble(), tag.KeyLength, FDecimals);
        }
        case 'D': {
            // A null date is all blanks; a date given as text is keyed as that text unchanged.
            if (v.IsNull()) return std::string(size_t(tag.KeyLength), ' ');
            if (v.Kind == dvString) return TextKey(v, tag.KeyLength, ' ');
            // Days since 1899-12-30 as YYYYMMDD.
            int y;
            unsigned m, d;
            // Flooring drops the time of day, so 45000.75 keys the same as 45000.
            CivilFromDays(int64_t(std::floor(v.AsDouble())), y, m, d);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%04d%02u%02u", y, m, d);
            return TextKey(TDBFVariant::String(buf), tag.KeyLength, ' ');
        }
        // C keys, and any other type, are blank-filled text.
        default: return TextKey(v, tag.KeyLength, ' ');
    }
}
