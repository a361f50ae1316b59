// Search and walk over decoded index nodes, shared by MDX and CDX, and the
// pieces of key building both formats use.
#include "dbf/UDBFIndexFile.h"

#include "dbf/UDBFDBase.h"
#include "dbf/UDBFExpressionParser.h"
#include "dbf/UMDXFile.h"
#include "dbf/UCDXFile.h"
#include "platform/UCodePages.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

// Without a converter (table code page 0), TextKey and ExpressionTextLength use the UTF-8 bytes of
// the text unchanged.
TDBFIndexFile::TDBFIndexFile(TDBFDBase& table, std::string fileName) : FTable(table), FFileName(std::move(fileName)) {
    if (table.CodePage() != 0) FEncoding = std::make_unique<TCodePageConverter>(table.CodePage());
}

TDBFIndexFile::~TDBFIndexFile() = default;

void TDBFIndexFile::Close() {
    FStream.reset();
    FTags.clear();
    FNodes.clear();
}

// Either all n bytes are read or it throws with the caller's description and the file name, so
// callers never get a partial buffer.
std::string TDBFIndexFile::ReadBytes(int64_t pos, size_t n, const char* what) {
    std::string buf(n, '\0');
    if (FStream->ReadAt(pos, buf.data(), n) != n) throw std::runtime_error(std::string(what) + " (" + FFileName + ")");
    return buf;
}

// Tag names match regardless of ASCII letter case, so "name" finds a tag "NAME"; the first match
// wins and -1 means no tag of that name.
int TDBFIndexFile::GetIndexNo(const std::string& name) const {
    auto same = [](const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    };
    for (size_t i = 0; i < FTags.size(); ++i)
        if (same(FTags[i].Name, name)) return int(i);
    return -1;
}

// Gives a name only when the top node of the prepared expression is a bare field the table knows,
// spelled as the table spells it; a function of a field, an unknown field or an unprepared tag
// gives an empty string.
std::string TDBFIndexFile::GetIndexExpressionFieldName(int idx) const {
    const TDBFExpression* root = Tag(idx).Prepared.get();
    if (!root || !root->Left || root->Left->ExpressionType != etField) return "";
    const int n = FTable.GetFieldNo(root->Left->Value.Text);
    return n < 0 ? "" : FTable.GetFieldName(n);
}

// Decoded nodes are kept by address (addresses are unique in a file);
// writes replace them, and the cache is emptied when it grows large (so a
// reference stays valid until the next Node call of another address).
const TDBFIndexNode& TDBFIndexFile::Node(int idx, int64_t address) {
    auto it = FNodes.find(address);
    if (it != FNodes.end()) return it->second;
    TDBFIndexNode n = ReadNode(idx, address);
    // The cached node carries its own address, which later writes use to find its place in the
    // file.
    n.Address = address;
    // Clearing all entries also invalidates references returned for other addresses, which is why
    // the writers below take copies of nodes instead of holding references.
    if (FNodes.size() >= 4096) FNodes.clear();
    return FNodes.emplace(address, std::move(n)).first->second;
}

void TDBFIndexFile::ForgetNodes() { FNodes.clear(); }

// An entry qualifies when it does not sort before the searched key in the file's own order;
// searches stop at the first such entry.
bool TDBFIndexFile::KeyQualifies(int idx, const std::string& entry, const std::string& key) const {
    if (entry.empty()) return true;  // the last pointer of an MDX interior node
    const int c = CompareKeys(idx, entry, key);
    // Parsed as (Descending && MDX) ? c <= 0 : c >= 0: only descending MDX tags flip the test,
    // because CompareKeys gives ascending order while EntryOrder stores such tags from the highest
    // key down.
    return Tag(idx).Descending && dynamic_cast<const TMDXFile*>(this) ? c <= 0 : c >= 0;
}

// Walks from the root to a leaf and returns the whole path. At each node it takes the first
// qualifying entry; in a leaf that index may equal the entry count (the key is above everything
// there), which AtEntry reports as no entry, and found is set only when the leaf entry equals the
// key. The depth limit stops the walk in a damaged file whose child pointers form a cycle or too
// long a chain.
TDBFIndexPosition TDBFIndexFile::FindFirstEntry(int idx, const std::string& key, bool& found) {
    TDBFIndexPosition pos;
    found = false;
    int64_t address = Tag(idx).Root;
    for (int depth = 0;; ++depth) {
        if (depth > 64)
            throw std::runtime_error("Index " + Tag(idx).Name + " of " + FFileName + " is damaged: too deep");
        const TDBFIndexNode& n = Node(idx, address);
        int i = 0;
        const int count = int(n.Entries.size());
        while (i < count && !KeyQualifies(idx, n.Entries[size_t(i)].Key, key)) ++i;
        if (n.IsLeaf) {
            if (i < count) found = CompareKeys(idx, n.Entries[size_t(i)].Key, key) == 0;
            pos.push_back({address, i});
            return pos;
        }
        if (count == 0)
            throw std::runtime_error("Index " + Tag(idx).Name + " of " + FFileName + " has an empty interior node");
        // No interior entry qualifies, so the key lies above all of them and the walk continues
        // down the last child.
        if (i == count) i = count - 1;
        pos.push_back({address, i});
        address = n.Entries[size_t(i)].Child;
    }
}

// Starts at the first equal entry and steps forward while the next entry still equals the key,
// returning the last equal position; e.g. keys A, B, B, C give the second B. Without a match the
// first search's position is returned unchanged.
TDBFIndexPosition TDBFIndexFile::FindLastEntry(int idx, const std::string& key, bool& found) {
    TDBFIndexPosition pos = FindFirstEntry(idx, key, found);
    if (!found) return pos;
    for (;;) {
        TDBFIndexPosition next = pos;
        if (!IncEntryNo(next, idx) || !AtEntry(next, idx) || CompareKeys(idx, EntryAt(next, idx).Key, key) != 0)
            return pos;
        pos = next;
    }
}

// Appends the path from address down to a leaf, always following the first child, or the last one
// when rightmost is set. In an empty leaf the entry number becomes 0 through max, and AtEntry then
// reports no entry.
void TDBFIndexFile::DescendLeftmost(TDBFIndexPosition& pos, int idx, int64_t address, bool rightmost) {
    for (int depth = 0;; ++depth) {
        if (depth > 64)
            throw std::runtime_error("Index " + Tag(idx).Name + " of " + FFileName + " is damaged: too deep");
        const TDBFIndexNode& n = Node(idx, address);
        const int count = int(n.Entries.size());
        if (n.IsLeaf) {
            pos.push_back({address, rightmost ? std::max(count - 1, 0) : 0});
            return;
        }
        if (count == 0)
            throw std::runtime_error("Index " + Tag(idx).Name + " of " + FFileName + " has an empty interior node");
        const int i = rightmost ? count - 1 : 0;
        pos.push_back({address, i});
        address = n.Entries[size_t(i)].Child;
    }
}

TDBFIndexPosition TDBFIndexFile::GetLeftmostEntry(int idx) {
    TDBFIndexPosition pos;
    DescendLeftmost(pos, idx, Tag(idx).Root, false);
    return pos;
}

TDBFIndexPosition TDBFIndexFile::GetRightmostEntry(int idx) {
    TDBFIndexPosition pos;
    DescendLeftmost(pos, idx, Tag(idx).Root, true);
    return pos;
}

// True only when the position's last step names an existing entry of its leaf: false for an empty
// path, an empty leaf or the one-past-the-end index FindFirstEntry can leave.
bool TDBFIndexFile::AtEntry(const TDBFIndexPosition& pos, int idx) {
    if (pos.empty()) return false;
    const TDBFIndexNode& n = Node(idx, pos.back().Address);
    return pos.back().EntryNo >= 0 && pos.back().EntryNo < int(n.Entries.size());
}

// Entries.at throws on a position without an entry, so callers check AtEntry first; the reference
// lasts only until another node is fetched.
const TDBFIndexEntry& TDBFIndexFile::EntryAt(const TDBFIndexPosition& pos, int idx) {
    const TDBFIndexNode& n = Node(idx, pos.back().Address);
    return n.Entries.at(size_t(pos.back().EntryNo));
}

// Moving goes through the parents (both formats keep a full path), so that
// it does not depend on sibling links.
bool TDBFIndexFile::IncEntryNo(TDBFIndexPosition& pos, int idx) {
    // Steps to the next entry in file order. It first stays in the leaf; otherwise it climbs to
    // the nearest ancestor with a further entry, keeps the path up to it, advances there and
    // descends leftmost. E.g. (root,0),(leafA,2) with three entries in leafA and two in root
    // becomes (root,1),(leafB,0). At the end of the tag it returns false and leaves pos unchanged.
    if (pos.empty()) return false;
    {
        const TDBFIndexNode& leaf = Node(idx, pos.back().Address);
        if (pos.back().EntryNo + 1 < int(leaf.Entries.size())) {
            ++pos.back().EntryNo;
            return true;
        }
    }
    for (int level = int(pos.size()) - 2; level >= 0; --level) {
        const TDBFIndexNode& n = Node(idx, pos[size_t(level)].Address);
        if (pos[size_t(level)].EntryNo + 1 < int(n.Entries.size())) {
            TDBFIndexPosition next(pos.begin(), pos.begin() + level + 1);
            ++next.back().EntryNo;
            const int64_t child = n.Entries[size_t(next.back().EntryNo)].Child;
            DescendLeftmost(next, idx, child, false);
            // The reached leaf is empty, so the step is repeated from it and the ancestors move on
            // further.
            if (!AtEntry(next, idx)) {  // an empty leaf: keep going from there
                pos = next;
                return IncEntryNo(pos, idx);
            }
            pos = next;
            return true;
        }
    }
    return false;
}

// Mirror of IncEntryNo: moves back within the leaf, else climbs to the nearest ancestor with an
// earlier entry, steps back there and descends along the last children; at the start of the tag it
// returns false with pos unchanged.
bool TDBFIndexFile::DecEntryNo(TDBFIndexPosition& pos, int idx) {
    if (pos.empty()) return false;
    if (pos.back().EntryNo > 0) {
        --pos.back().EntryNo;
        return true;
    }
    for (int level = int(pos.size()) - 2; level >= 0; --level) {
        if (pos[size_t(level)].EntryNo > 0) {
            TDBFIndexPosition prev(pos.begin(), pos.begin() + level + 1);
            --prev.back().EntryNo;
            const int64_t child = Node(idx, prev.back().Address).Entries[size_t(prev.back().EntryNo)].Child;
            DescendLeftmost(prev, idx, child, true);
            if (!AtEntry(prev, idx)) {
                pos = prev;
                return DecEntryNo(pos, idx);
            }
            pos = prev;
            return true;
        }
    }
    return false;
}

// Appends the record numbers from first to last, both included, in file order; a first position
// past its leaf's end is moved on first. The end is recognised by the last step alone (node
// address and entry number), so if last is never met the walk runs to the end of the tag.
void TDBFIndexFile::FillListByEntries(const TDBFIndexPosition& first, const TDBFIndexPosition& last,
                                      std::vector<uint32_t>& list, int idx) {
    TDBFIndexPosition pos = first;
    if (!AtEntry(pos, idx) && !IncEntryNo(pos, idx)) return;
    for (;;) {
        list.push_back(EntryAt(pos, idx).RecNo);
        if (pos.back().Address == last.back().Address && pos.back().EntryNo == last.back().EntryNo) return;
        if (!IncEntryNo(pos, idx)) return;
    }
}

// Collects every entry's key and record number in file order from the leftmost leaf; an empty tag
// gives an empty vector.
std::vector<TDBFIndexEntry> TDBFIndexFile::AllEntries(int idx) {
    std::vector<TDBFIndexEntry> out;
    TDBFIndexPosition pos = GetLeftmostEntry(idx);
    if (!AtEntry(pos, idx) && !IncEntryNo(pos, idx)) return out;
    do {
        const TDBFIndexEntry& e = EntryAt(pos, idx);
        out.push_back({e.Key, e.RecNo, 0});
    } while (IncEntryNo(pos, idx));
    return out;
}

// A null bound leaves that side open, and the inclusive flags decide entries equal to a bound.
// E.g. ascending keys A, B, B, C with low B exclusive and no high: the search starts at the first
// B, skips both Bs and returns only C's record.
std::vector<uint32_t> TDBFIndexFile::RecordsInRange(int idx, const std::string* low, bool lowInclusive,
                                                    const std::string* high, bool highInclusive) {
    // Entries are in the file's order; for an ascending tag the walk can
    // start at the lower bound and stop at the upper one.
    const bool ascending = !Tag(idx).Descending;
    std::vector<uint32_t> out;
    TDBFIndexPosition pos;
    // For a descending tag, or with no lower bound, the walk starts at the leftmost entry and
    // filters every entry.
    if (ascending && low) {
        bool found;
        pos = FindFirstEntry(idx, *low, found);
    } else {
        pos = GetLeftmostEntry(idx);
    }
    if (!AtEntry(pos, idx) && !IncEntryNo(pos, idx)) return out;
    do {
        const TDBFIndexEntry& e = EntryAt(pos, idx);
        if (low) {
            const int c = CompareKeys(idx, e.Key, *low);
            // continue in a do-while jumps to the loop condition, so IncEntryNo still advances the
            // position.
            if (c < 0 || (c == 0 && !lowInclusive)) continue;
        }
        if (high) {
            const int c = CompareKeys(idx, e.Key, *high);
            if (c > 0 || (c == 0 && !highInclusive)) {
                // In an ascending walk every later entry is larger too, so the walk ends;
                // otherwise smaller entries may still follow.
                if (ascending) break;
                continue;
            }
        }
        out.push_back(e.RecNo);
    } while (IncEntryNo(pos, idx));
    return out;
}

// Converts UTF-8 text to the table code page, then cuts or pads with fill to exactly length bytes;
// e.g. "AB" with length 4 and fill ' ' gives "AB  ". A null value gives length fill bytes; any
// other non-text value throws.
std::string TDBFIndexFile::TextKey(const TDBFVariant& value, int length, char fill) const {
    std::string bytes;
    if (value.Kind == dvString) bytes = FEncoding ? FEncoding->FromUtf8(value.Text) : value.Text;
    else if (!value.IsNull()) throw std::runtime_error("A text key cannot be made of a value that is not text");
    if (int(bytes.size()) > length) bytes.resize(size_t(length));
    bytes.append(size_t(length) - bytes.size(), fill);
    return bytes;
}

namespace {

// Functions whose result is text; ExpressionKeyType types them as C keys.
bool ReturnsText(int32_t fn) {
    switch (fn) {
        case fnALLTRIM:
        case fnCHR:
        case fnLEFT:
        case fnLOWER:
        case fnLTRIM:
        case fnRIGHT:
        case fnSTR:
        case fnSUBSTR:
        case fnTRIM:
        case fnUPPER:
        case fnREPLICATE:
        case fnSPACE:
        case fnPROPER:
        case fnPADL:
        case fnPADR:
        case fnPADC:
        case fnDTOC: return true;
        default: return false;
    }
}

}  // namespace

// Infers the key type letter from the expression tree without evaluating it. Root and group nodes
// pass on their child. A field gives its own type, with V, M and unknown names counted as C; a
// constant is C for text, N otherwise. Addition and subtraction keep the left operand's type when
// it is C or D, so date + 1 stays D; other operations are N. IIF takes its second argument's type;
// other functions are C when ReturnsText lists them, else N.
char TDBFIndexFile::ExpressionKeyType(const TDBFExpression& n) const {
    switch (n.ExpressionType) {
        case etRoot:
        case etGroup: return n.Left ? ExpressionKeyType(*n.Left) : 'C';
        case etField: {
            const int f = FTable.GetFieldNo(n.Value.Text);
            if (f < 0) return 'C';
            const char t = FTable.GetFieldType(f);
            return t == 'V' || t == 'M' ? 'C' : t;
        }
        case etConstant: return n.Value.Kind == dvString ? 'C' : 'N';
        case etOperation:
            if (n.ExpressionSubType == opAdd || n.ExpressionSubType == opSubtract) {
                const char l = ExpressionKeyType(*n.Left);
                return l == 'C' ? 'C' : l == 'D' ? 'D' : 'N';
            }
            return 'N';
        case etFunction:
            if (ReturnsText(n.ExpressionSubType)) return 'C';
            if (n.ExpressionSubType == fnIIF && n.Arguments.size() > 1) return ExpressionKeyType(*n.Arguments[1]);
            return 'N';
        default: return 'C';
    }
}

// Computes the current record's key: the prepared expression is evaluated with field values read
// through DBFTableFieldValue, and BuildKey turns the result into key bytes. A tag that failed
// PrepareTag, or names missing fields, throws instead.
std::string TDBFIndexFile::RecordKey(int idx) {
    TDBFIndexTag& tag = FTags.at(size_t(idx));
    if (!tag.Prepared || !tag.PrepareError.empty())
        throw std::runtime_error("The key of index " + tag.Name + " of " + FFileName +
                                 " cannot be computed: " + tag.PrepareError);
    TDBFDBase& table = FTable;
    FCalculator.CalculateExpression(&FTable, tag.Prepared, TVirtualValue::Null(), -1,
                                    [&table](const TVirtualValue& v, int fieldNo, const std::string& name) {
                                        return DBFTableFieldValue(table, v, fieldNo, name, true);
                                    });
    return BuildKey(idx, tag.Prepared->Result);
}

// Replaces the table file's extension with the index extension; a dot counts only after the last
// slash, so for a CDX table "dir.x/cust" gives "dir.x/cust.CDX" and "cust.dbf" gives "cust.CDX".
// The result goes through FindFileIgnoringCase.
std::string StructuralIndexPath(const TDBFDBase& table) {
    const std::string& f = table.FileName();
    const size_t dot = f.find_last_of('.');
    const size_t slash = f.find_last_of('/');
    const std::string stem =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? f.substr(0, dot) : f;
    return FindFileIgnoringCase(stem + table.GetIndexExt());
}

// Only the .MDX and .CDX extensions have an index class here; any other gives null.
std::unique_ptr<TDBFIndexFile> NewStructuralIndex(TDBFDBase& table, const std::string& path) {
    if (table.GetIndexExt() == ".MDX") return std::make_unique<TMDXFile>(table, path);
    if (table.GetIndexExt() == ".CDX") return std::make_unique<TCDXFile>(table, path);
    return nullptr;
}

// Null when the table reports no structural index file or its extension has no index class; the
// writable flag is set before Open is called.
std::unique_ptr<TDBFIndexFile> OpenStructuralIndex(TDBFDBase& table, bool writable) {
    if (!table.HasStructuralIndexFile()) return nullptr;
    std::unique_ptr<TDBFIndexFile> file = NewStructuralIndex(table, StructuralIndexPath(table));
    if (!file) return nullptr;
    file->SetWritable(writable);
    file->Open();
    return file;
}

// Encodes a double as eight big-endian bytes whose unsigned byte order follows numeric order:
// non-negative values get the sign bit set, negative ones have all bits inverted, so larger
// magnitudes sort lower. E.g. 1.0 (bits 3FF0000000000000) becomes BFF0000000000000, and -1.0 (bits
// BFF0000000000000) becomes 400FFFFFFFFFFFFF, which sorts before it.
std::string DBFSortableDouble(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    if (v >= 0 || (bits >> 63) == 0) bits ^= uint64_t(1) << 63;
    else bits = ~bits;
    std::string out(8, '\0');
    DBFPutBE64(out.data(), bits);
    return out;
}

// Reverses DBFSortableDouble on the eight bytes at offset: a set top bit marks a non-negative
// value and is cleared, otherwise all bits are inverted back. The key must hold at least offset +
// 8 bytes.
double DBFDoubleOfSortable(const std::string& key, size_t offset) {
    uint64_t bits = DBFGetBE64(key.data() + offset);
    if (bits >> 63) bits ^= uint64_t(1) << 63;
    else bits = ~bits;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// --- writing ---------------------------------------------------------------

int TDBFIndexFile::EntryOrder(int idx, const std::string& keyA, uint32_t recA, const std::string& keyB, uint32_t recB,
                              bool byRecNo) const {
    // The key-less last pointer of an MDX interior node stands above every key.
    if (keyA.empty() || keyB.empty()) return keyA.empty() == keyB.empty() ? 0 : keyA.empty() ? 1 : -1;
    // Keys of two real entries are compared first; the record number breaks ties only when byRecNo
    // is set, giving the (key, record number) order leaves are kept in.
    int c = CompareKeys(idx, keyA, keyB);
    // The same reversal as KeyQualifies, so descending MDX entries run from the highest key down.
    if (Tag(idx).Descending && dynamic_cast<const TMDXFile*>(this)) c = -c;
    if (c != 0 || !byRecNo) return c;
    return recA < recB ? -1 : recA > recB ? 1 : 0;
}

// Prepares key and filter again from their text. Failures are kept as text in PrepareError and
// FilterError instead of thrown, so a tag that cannot be evaluated still loads, and CanMaintain,
// RecordKey and RecordInFilter report the reason when it matters.
void TDBFIndexFile::PrepareTag(TDBFIndexTag& tag) {
    tag.Prepared.reset();
    tag.PrepareError.clear();
    try {
        tag.Prepared = PrepareKeyExpression(FTable, tag.Expression);
    } catch (const std::exception& e) {
        tag.PrepareError = e.what();
    }
    // A field named by the expression but absent from the table is an error even when parsing
    // succeeded; with several, the last one is kept.
    if (tag.Prepared)
        for (const auto& name : tag.Prepared->Fields)
            if (FTable.GetFieldNo(name) < 0) tag.PrepareError = "the table has no field " + name;
    tag.PreparedFilter.reset();
    tag.FilterError.clear();
    tag.FilterNotDeleted = false;
    if (tag.Filter.empty()) return;
    // The filter of records not deleted, as FoxPro writes it, is the
    // deletion flag itself.
    std::string plain;
    // Spaces are dropped and letters upper-cased first, so ".not. deleted()" also matches.
    for (char c : tag.Filter)
        if (c != ' ') plain += char(std::toupper(static_cast<unsigned char>(c)));
    // These forms are answered from the record's deletion flag without preparing an expression.
    if (plain == ".NOT.DELETED()" || plain == "!DELETED()" || plain == "NOTDELETED()") {
        tag.FilterNotDeleted = true;
        return;
    }
    try {
        tag.PreparedFilter = PrepareKeyExpression(FTable, tag.Filter);
    } catch (const std::exception& e) {
        tag.FilterError = e.what();
        return;
    }
    for (const auto& name : tag.PreparedFilter->Fields)
        if (FTable.GetFieldNo(name) < 0) tag.FilterError = "the table has no field " + name;
}

// Measures a text key without reading a record: each field evaluates to a blank of its kind
// (spaces of the field's length for C and V, date 0, false, or 0), so the result's length in table
// code page bytes is the key length. E.g. UPPER(NAME) with NAME a C field of 20 gives 20. A
// non-text result throws; tag.Prepared must be set.
int TDBFIndexFile::ExpressionTextLength(TDBFIndexTag& tag) {
    const TDBFDBase& table = FTable;
    FCalculator.CalculateExpression(
        &FTable, tag.Prepared, TVirtualValue::Null(), -1, [&table](const TVirtualValue&, int, const std::string& name) {
            const int f = table.GetFieldNo(name);
            if (f < 0) return TDBFVariant::Null();
            switch (table.GetFieldType(f)) {
                case 'C':
                case 'V': return TDBFVariant::String(std::string(size_t(table.GetFieldLength(f)), ' '));
                case 'D': return TDBFVariant::Date(0);
                case 'L': return TDBFVariant::Boolean(false);
                default: return TDBFVariant::Integer(0);
            }
        });
    const TDBFVariant& r = tag.Prepared->Result;
    if (r.Kind != dvString)
        throw std::runtime_error("The length of the keys of \"" + tag.Expression + "\" cannot be told");
    return int(FEncoding ? FEncoding->FromUtf8(r.Text).size() : r.Text.size());
}

// Checks in order that the key expression prepared without error, that any filter can be evaluated
// (the not-deleted form needs no prepared filter) and that the key length is at least 1, putting
// the first failing reason into why.
bool TDBFIndexFile::CanMaintain(int idx, std::string& why) const {
    const TDBFIndexTag& tag = Tag(idx);
    if (!tag.Prepared) {
        why = "its key expression \"" + tag.Expression + "\" cannot be evaluated: " + tag.PrepareError;
        return false;
    }
    if (!tag.PrepareError.empty()) {
        why = "its key expression \"" + tag.Expression + "\" cannot be evaluated: " + tag.PrepareError;
        return false;
    }
    if (!tag.Filter.empty() && !tag.FilterNotDeleted && (!tag.PreparedFilter || !tag.FilterError.empty())) {
        why = "its filter \"" + tag.Filter + "\" cannot be evaluated: " + tag.FilterError;
        return false;
    }
    if (tag.KeyLength < 1) {
        why = "its key length is " + std::to_string(tag.KeyLength);
        return false;
    }
    return true;
}

// Decides whether the current record belongs in the tag: no filter admits every record, the
// not-deleted form reads the deletion flag, otherwise the filter is evaluated like a key. A null
// result excludes the record; a non-logical one throws.
bool TDBFIndexFile::RecordInFilter(int idx) {
    TDBFIndexTag& tag = FTags.at(size_t(idx));
    if (tag.Filter.empty()) return true;
    if (tag.FilterNotDeleted) return !FTable.RecordDeleted();
    if (!tag.PreparedFilter || !tag.FilterError.empty())
        throw std::runtime_error("The filter \"" + tag.Filter + "\" of index " + tag.Name + " of " + FFileName +
                                 " cannot be evaluated: " + tag.FilterError);
    TDBFDBase& table = FTable;
    FCalculator.CalculateExpression(&FTable, tag.PreparedFilter, TVirtualValue::Null(), -1,
                                    [&table](const TVirtualValue& v, int fieldNo, const std::string& name) {
                                        return DBFTableFieldValue(table, v, fieldNo, name, true);
                                    });
    const TDBFVariant& r = tag.PreparedFilter->Result;
    if (r.IsNull()) return false;
    if (r.Kind != dvBoolean)
        throw std::runtime_error("The filter \"" + tag.Filter + "\" of index " + tag.Name + " of " + FFileName +
                                 " does not give a logical value");
    return r.Int != 0;
}

// Returns the record numbers of all entries equal to key in file order, from the first match up to
// the first different key; no match gives an empty vector.
std::vector<uint32_t> TDBFIndexFile::RecordsOfKey(int idx, const std::string& key) {
    std::vector<uint32_t> out;
    bool found;
    TDBFIndexPosition pos = FindFirstEntry(idx, key, found);
    if (!AtEntry(pos, idx) && !IncEntryNo(pos, idx)) return out;
    do {
        const TDBFIndexEntry& e = EntryAt(pos, idx);
        if (CompareKeys(idx, e.Key, key) != 0) break;
        out.push_back(e.RecNo);
    } while (IncEntryNo(pos, idx));
    return out;
}

// The first position may lie past its leaf's last entry, so it is moved on before the comparison.
bool TDBFIndexFile::HasKey(int idx, const std::string& key) {
    bool found;
    TDBFIndexPosition pos = FindFirstEntry(idx, key, found);
    if (!AtEntry(pos, idx) && !IncEntryNo(pos, idx)) return false;
    return CompareKeys(idx, EntryAt(pos, idx).Key, key) == 0;
}

// Builds the path where (key, recNo) belongs. In a leaf it stops at the first entry not ordered
// before the target, which may be one past the end. In an interior node it does the same but never
// passes the last child, so a target above every key goes down the rightmost branch. The steps are
// TPathStep values for the writers below.
std::vector<TDBFIndexFile::TPathStep> TDBFIndexFile::Descend(int idx, const std::string& key, uint32_t recNo,
                                                             bool byRecNo) {
    std::vector<TPathStep> path;
    int64_t address = Tag(idx).Root;
    // Interior entries take part in the record-number tie-break only for formats that store record
    // numbers there, as InteriorHasRecNo tells.
    const bool interiorByRecNo = byRecNo && InteriorHasRecNo();
    for (int depth = 0;; ++depth) {
        if (depth > 64)
            throw std::runtime_error("Index " + Tag(idx).Name + " of " + FFileName + " is damaged: too deep");
        const TDBFIndexNode& n = Node(idx, address);
        const int count = int(n.Entries.size());
        int i = 0;
        if (n.IsLeaf) {
            while (i < count &&
                   EntryOrder(idx, n.Entries[size_t(i)].Key, n.Entries[size_t(i)].RecNo, key, recNo, byRecNo) < 0)
                ++i;
            path.push_back({address, i});
            return path;
        }
        if (count == 0)
            throw std::runtime_error("Index " + Tag(idx).Name + " of " + FFileName + " has an empty interior node");
        while (i < count - 1 &&
               EntryOrder(idx, n.Entries[size_t(i)].Key, n.Entries[size_t(i)].RecNo, key, recNo, interiorByRecNo) < 0)
            ++i;
        path.push_back({address, i});
        address = n.Entries[size_t(i)].Child;
    }
}

// For formats whose last interior pointer has no key, interior entries lose their record numbers
// and the last one its key, so the cache keeps such nodes in that shape and EntryOrder ranks the
// key-less pointer above every key. Leaves are left unchanged.
void TDBFIndexFile::NormalizeNode(TDBFIndexNode& node) const {
    if (node.IsLeaf || !LastPointerKeyless()) return;
    for (auto& e : node.Entries) e.RecNo = 0;
    if (!node.Entries.empty()) node.Entries.back().Key.clear();
}

// Writes the encoded bytes at the node's offset and replaces the cached node, so later Node calls
// see the written state without reading the file again.
void TDBFIndexFile::PutNode(TDBFIndexNode&& node, const std::string& bytes) {
    WriteBytes(NodeOffset(node.Address), bytes);
    if (FNodes.size() >= 4096) FNodes.clear();
    // The address is copied before the move, so the map key is not read from a moved-from node.
    const int64_t address = node.Address;
    FNodes[address] = std::move(node);
}

// Normalizes and encodes the node; a node whose entries do not fit throws. The cache gets a copy,
// so the caller's node stays usable, e.g. for sibling links after a split.
void TDBFIndexFile::WriteNode(int idx, TDBFIndexNode& node, bool isRoot) {
    NormalizeNode(node);
    std::string bytes;
    if (!EncodeNode(idx, node, isRoot, bytes))
        throw std::runtime_error("Error compressing node at " + std::to_string(node.Address) + " of index " +
                                 Tag(idx).Name + " of " + FFileName);
    TDBFIndexNode copy = node;
    PutNode(std::move(copy), bytes);
}

// Once the node at path[level] has a new last entry, each parent entry on the path takes that
// (key, record number). The climb stops at a key-less parent entry, at one that already holds the
// value, or after changing an entry that is not its parent's last, since keys above it then stay
// right.
void TDBFIndexFile::RaiseParentKey(int idx, std::vector<TPathStep>& path, int level, const TDBFIndexEntry& last) {
    // Interior keys of CDX files are their child's last (key, record
    // number); MDX keys only bound their child from above, which the
    // search already keeps.
    if (!InteriorHasRecNo()) return;
    for (int l = level; l > 0; --l) {
        // A copy: WriteNode below may empty the node cache and would invalidate a reference.
        TDBFIndexNode parent = Node(idx, path[size_t(l - 1)].Address);
        const int pi = path[size_t(l - 1)].EntryNo;
        TDBFIndexEntry& pe = parent.Entries.at(size_t(pi));
        if (pe.Key.empty() || (pe.Key == last.Key && pe.RecNo == last.RecNo)) return;
        pe.Key = last.Key;
        pe.RecNo = last.RecNo;
        const bool parentLast = pi == int(parent.Entries.size()) - 1;
        WriteNode(idx, parent, l - 1 == 0);
        if (!parentLast) return;
    }
}

// Stores a changed node at path[level], splitting it when it no longer encodes into one node. hint
// is the position of the entry that changed; when that is now the last entry, the parents' keys
// are raised to it after the write.
void TDBFIndexFile::StoreNode(int idx, std::vector<TPathStep>& path, int level, TDBFIndexNode node, int hint) {
    const bool isRoot = level == 0;
    std::string bytes;
    // The key of an MDX interior node's last pointer is not stored; a split
    // takes its separator from an entry before it.
    NormalizeNode(node);
    if (EncodeNode(idx, node, isRoot, bytes)) {
        const bool raise = hint >= 0 && hint == int(node.Entries.size()) - 1;
        const TDBFIndexEntry last = raise ? node.Entries.back() : TDBFIndexEntry();
        PutNode(std::move(node), bytes);
        if (raise) RaiseParentKey(idx, path, level, last);
        return;
    }
    // Split. Appending moves only the new entry, so that ascending inserts
    // leave full nodes behind; otherwise the node splits in the middle.
    const int n = int(node.Entries.size());
    // A node of one entry that does not fit cannot be split.
    if (n < 2)
        throw std::runtime_error("Error compressing node at " + std::to_string(node.Address) + " of index " +
                                 Tag(idx).Name + " of " + FFileName);
    // Split points in the order tried: the new last entry alone when hint is the end, then the two
    // middle points, then every position. E.g. n = 5 with hint 4 gives 4, 3, 2, 1, 2, 3, 4; the
    // first point at which both halves encode wins.
    std::vector<int> points;
    if (hint == n - 1) points.push_back(n - 1);
    points.push_back((n - 1) / 2 + 1);
    points.push_back(n / 2);
    for (int s = 1; s < n; ++s) points.push_back(s);
    TDBFIndexNode left, right;
    TDBFIndexEntry separator;
    bool fits = false;
    for (int s : points) {
        if (s < 1 || s >= n) continue;
        left = TDBFIndexNode();
        right = TDBFIndexNode();
        left.IsLeaf = right.IsLeaf = node.IsLeaf;
        left.Entries.assign(node.Entries.begin(), node.Entries.begin() + s);
        right.Entries.assign(node.Entries.begin() + s, node.Entries.end());
        // The left half's last entry becomes the separator that points to it from the parent.
        separator = left.Entries.back();
        TDBFIndexNode l = left, r = right;
        // Only the trial copies drop the last keys, so the fit test, like NormalizeNode, leaves
        // out each half's last pointer key while left and right keep theirs.
        if (!l.IsLeaf && LastPointerKeyless()) {
            l.Entries.back().Key.clear();
            r.Entries.back().Key.clear();
        }
        std::string lb, rb;
        if (EncodeNode(idx, l, false, lb) && EncodeNode(idx, r, false, rb)) {
            fits = true;
            break;
        }
    }
    if (!fits)
        throw std::runtime_error("Error compressing node at " + std::to_string(node.Address) + " of index " +
                                 Tag(idx).Name + " of " + FFileName + ": no split fits");
    separator.Child = 0;
    // A root keeps its address so the tag's root pointer stays valid: both halves move to new
    // nodes and the root becomes an interior node of two entries, the separator for the left half
    // and the right half's last entry for the right.
    if (isRoot) {
        left.Address = AllocateNode(idx, left);
        right.Address = AllocateNode(idx, right);
        left.LeftSibling = -1;
        left.RightSibling = right.Address;
        right.LeftSibling = left.Address;
        right.RightSibling = -1;
        separator.Child = left.Address;
        TDBFIndexEntry upper = right.Entries.back();
        upper.Child = right.Address;
        WriteNode(idx, left, false);
        WriteNode(idx, right, false);
        TDBFIndexNode root;
        root.Address = node.Address;
        root.IsLeaf = false;
        root.Previous = node.Previous;
        root.Entries = {separator, upper};
        WriteNode(idx, root, true);
        return;
    }
    // Otherwise the left half stays at the node's address and only the right half gets a new node,
    // linked between it and the old right neighbour.
    right.Address = AllocateNode(idx, right);
    right.LeftSibling = node.Address;
    right.RightSibling = node.RightSibling;
    left.Address = node.Address;
    left.Previous = node.Previous;
    left.LeftSibling = node.LeftSibling;
    left.RightSibling = right.Address;
    separator.Child = left.Address;
    WriteNode(idx, right, false);
    WriteNode(idx, left, false);
    // The old neighbour's back link is rewritten only for formats that keep record numbers in
    // interior nodes.
    if (node.RightSibling >= 0 && InteriorHasRecNo()) {
        TDBFIndexNode old = Node(idx, node.RightSibling);
        old.LeftSibling = right.Address;
        WriteNode(idx, old, false);
    }
    // The parent entry that pointed at the node now points at the right half (taking its last key
    // where interior keys follow the child's last entry), and the separator for the left half goes
    // in before it. E.g. parent (k1→A), (k2→N) with N split at pi 1 becomes (k1→A), (sep→N),
    // (k2→R). Storing the parent the same way lets splits climb to the root.
    TDBFIndexNode parent = Node(idx, path[size_t(level - 1)].Address);
    const int pi = path[size_t(level - 1)].EntryNo;
    TDBFIndexEntry& pe = parent.Entries.at(size_t(pi));
    pe.Child = right.Address;
    if (InteriorHasRecNo()) {
        pe.Key = right.Entries.back().Key;
        pe.RecNo = right.Entries.back().RecNo;
    }
    parent.Entries.insert(parent.Entries.begin() + pi, separator);
    // Hint pi + 1 names the right half's entry, so its key is raised further when it is the
    // parent's last.
    StoreNode(idx, path, level - 1, std::move(parent), pi + 1);
}

// Erases the entry at path[level]. An emptied root becomes an empty leaf, leaving the tag empty;
// an emptied lower node is written as an empty leaf and the recursion removes its entry from the
// parent, which may empty that one in turn.
void TDBFIndexFile::RemoveFromNode(int idx, std::vector<TPathStep>& path, int level) {
    TDBFIndexNode node = Node(idx, path[size_t(level)].Address);
    const int i = path[size_t(level)].EntryNo;
    const bool wasLast = i == int(node.Entries.size()) - 1;
    node.Entries.erase(node.Entries.begin() + i);
    if (node.Entries.empty()) {
        if (level == 0) {
            node.IsLeaf = true;
            node.LeftSibling = node.RightSibling = -1;
            WriteNode(idx, node, true);
            return;
        }
        // An emptied node leaves the tree: its neighbours are linked to
        // each other and its parent forgets it. Its space is not reused.
        if (InteriorHasRecNo()) {
            if (node.LeftSibling >= 0) {
                TDBFIndexNode l = Node(idx, node.LeftSibling);
                l.RightSibling = node.RightSibling;
                WriteNode(idx, l, false);
            }
            if (node.RightSibling >= 0) {
                TDBFIndexNode r = Node(idx, node.RightSibling);
                r.LeftSibling = node.LeftSibling;
                WriteNode(idx, r, false);
            }
        }
        node.IsLeaf = true;
        node.LeftSibling = node.RightSibling = -1;
        WriteNode(idx, node, false);
        RemoveFromNode(idx, path, level - 1);
        return;
    }
    WriteNode(idx, node, level == 0);
    // Only a removed last entry changes what the parents hold; the climb stops where a parent
    // already matches or the changed entry is not the parent's last.
    if (wasLast && level > 0 && InteriorHasRecNo()) {
        // The parent's key follows the node's new last entry.
        TDBFIndexNode cur = node;
        for (int l = level; l > 0; --l) {
            TDBFIndexNode parent = Node(idx, path[size_t(l - 1)].Address);
            const int pi = path[size_t(l - 1)].EntryNo;
            TDBFIndexEntry& pe = parent.Entries.at(size_t(pi));
            const TDBFIndexEntry& last = cur.Entries.back();
            if (pe.Key == last.Key && pe.RecNo == last.RecNo) break;
            pe.Key = last.Key;
            pe.RecNo = last.RecNo;
            WriteNode(idx, parent, l - 1 == 0);
            if (pi != int(parent.Entries.size()) - 1) break;
            cur = std::move(parent);
        }
    }
}

// Inserts (key, recNo) into the tag. A key not of the tag's key length and record number 0 both
// throw; a unique tag that already holds the key returns false and changes nothing.
bool TDBFIndexFile::Add(int idx, uint32_t recNo, const std::string& key) {
    const TDBFIndexTag& tag = Tag(idx);
    if (int(key.size()) != tag.KeyLength)
        throw std::runtime_error("A key of " + std::to_string(key.size()) + " bytes for index " + tag.Name + " of " +
                                 FFileName + ", whose keys have " + std::to_string(tag.KeyLength));
    if (recNo == 0) throw std::runtime_error("Record number 0 cannot go into index " + tag.Name);
    if (tag.Unique && HasKey(idx, key)) return false;
    BeforeFirstKey(idx);
    std::vector<TPathStep> path = Descend(idx, key, recNo, true);
    TDBFIndexNode leaf = Node(idx, path.back().Address);
    const int at = path.back().EntryNo;
    TDBFIndexEntry e;
    e.Key = key;
    e.RecNo = recNo;
    // Inserting at the position Descend found keeps the leaf in (key, record number) order;
    // StoreNode gets that position as hint.
    leaf.Entries.insert(leaf.Entries.begin() + at, std::move(e));
    StoreNode(idx, path, int(path.size()) - 1, std::move(leaf), at);
    return true;
}

// Sorts the caller's entries into file order by key and record number, then inserts them one by
// one. For a candidate tag a repeated key throws naming both records; a unique tag keeps only the
// first record of each key, the lowest number after sorting. E.g. A(3), A(1), B(2) sort to A(1),
// A(3), B(2), and a unique tag gets A(1) and B(2).
void TDBFIndexFile::BuildTag(int idx, std::vector<TDBFIndexEntry>& entries) {
    std::sort(entries.begin(), entries.end(), [&](const TDBFIndexEntry& a, const TDBFIndexEntry& b) {
        return EntryOrder(idx, a.Key, a.RecNo, b.Key, b.RecNo, true) < 0;
    });
    const TDBFIndexTag& tag = Tag(idx);
    for (size_t i = 0; i < entries.size(); ++i) {
        const bool repeated = i > 0 && CompareKeys(idx, entries[i - 1].Key, entries[i].Key) == 0;
        if (repeated && tag.Candidate)
            throw std::runtime_error("The candidate index " + tag.Name + " (" + tag.Expression + ") of " + FFileName +
                                     " cannot be built: records " + std::to_string(entries[i - 1].RecNo) + " and " +
                                     std::to_string(entries[i].RecNo) + " have the same key");
        if (repeated && tag.Unique) continue;
        Add(idx, entries[i].RecNo, entries[i].Key);
    }
}

bool TDBFIndexFile::Delete(int idx, uint32_t recNo, const std::string& key) {
    // A key of the wrong length cannot be in the tag, so it returns false without searching.
    if (int(key.size()) != Tag(idx).KeyLength) return false;
    // Entries of equal keys are searched by record number first and then,
    // for files whose equal keys are not in record order, walked in full.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The first try descends straight to (key, recNo); the second starts at the first entry of
        // the key, with record number 0 and no record ordering, and walks every equal entry.
        std::vector<TPathStep> path = Descend(idx, key, attempt == 0 ? recNo : 0, attempt == 0);
        TDBFIndexPosition pos;
        // The path is turned into a position for walking, and the matching position back into path
        // steps for RemoveFromNode.
        for (const auto& s : path) pos.push_back({s.Address, s.EntryNo});
        // No entry at or after the path: go on to the next attempt, or end returning false.
        if (!AtEntry(pos, idx) && !IncEntryNo(pos, idx)) continue;
        for (;;) {
            const TDBFIndexEntry& e = EntryAt(pos, idx);
            if (CompareKeys(idx, e.Key, key) != 0) break;
            if (e.RecNo == recNo) {
                std::vector<TPathStep> at;
                for (const auto& l : pos) at.push_back({l.Address, l.EntryNo});
                RemoveFromNode(idx, at, int(at.size()) - 1);
                return true;
            }
            if (!IncEntryNo(pos, idx)) break;
        }
    }
    return false;
}

// --- undo journal ------------------------------------------------------------

namespace {
// The journals save file contents in pages of this many bytes.
constexpr int64_t kUndoPage = 512;
}

// Writes bytes at pos, first letting each active journal (transaction undo and mark) save the old
// contents of every page the write touches. A page is saved once per journal, at its first write,
// and only when it starts below the size recorded when that journal began; later pages go by
// truncation on rollback. E.g. 100 bytes at 1000 touch pages 1 and 2, saved from offsets 512 and
// 1024.
void TDBFIndexFile::WriteBytes(int64_t pos, const std::string& bytes) {
    if (!FStream || !FStream->Writable())
        throw std::runtime_error("The index file " + FFileName + " is open for reading only");
    auto save = [&](int64_t size, std::vector<std::pair<int64_t, std::string>>& saved,
                    std::unordered_set<int64_t>& seen) {
        const int64_t first = pos / kUndoPage, last = (pos + int64_t(bytes.size()) - 1) / kUndoPage;
        for (int64_t p = first; p <= last; ++p) {
            const int64_t at = p * kUndoPage;
            if (at >= size || !seen.insert(p).second) continue;
            // The page at the end of the file may be shorter than a full page, and only the bytes
            // actually read are kept.
            std::string old(size_t(std::min<int64_t>(kUndoPage, size - at)), '\0');
            const size_t got = FStream->ReadAt(at, old.data(), old.size());
            old.resize(got);
            saved.emplace_back(at, std::move(old));
        }
    };
    if (FUndoActive) save(FUndoSize, FUndo, FUndoSaved);
    if (FMarkActive) save(FMarkSize, FMark, FMarkSaved);
    FStream->WriteAt(pos, bytes.data(), bytes.size());
}

void TDBFIndexFile::TruncateFile(int64_t size) {
    if (!FStream || !FStream->Writable())
        throw std::runtime_error("The index file " + FFileName + " is open for reading only");
    const int64_t current = FStream->Size();
    // With a journal active, the pages being cut off are first rewritten with their own bytes
    // through WriteBytes, starting from the page holding the new end, so the journals save them
    // before they go.
    if (size < current && (FUndoActive || FMarkActive)) {
        // The bytes cut off are saved like bytes overwritten.
        for (int64_t at = (size / kUndoPage) * kUndoPage; at < current; at += kUndoPage) {
            std::string same(size_t(std::min<int64_t>(kUndoPage, current - at)), '\0');
            FStream->ReadAt(at, same.data(), same.size());
            WriteBytes(at, same);
        }
    }
    // Cached nodes may lie beyond the new end, so the whole cache is dropped.
    FStream->Truncate(size);
    ForgetNodes();
}

// A second StartUndo while one runs is ignored; the current size is what a rollback truncates back
// to.
void TDBFIndexFile::StartUndo() {
    if (FUndoActive) return;
    FUndoActive = true;
    FUndoSize = FStream ? FStream->Size() : 0;
    FUndo.clear();
    FUndoSaved.clear();
}

// Keeps the written bytes and forgets the saved pages; an active mark is left as it is.
void TDBFIndexFile::CommitUndo() {
    FUndoActive = false;
    FUndo.clear();
    FUndoSaved.clear();
}

// Puts saved pages back in reverse order of saving, cuts the file to the size recorded when the
// journal began, then drops the node cache and the stream and calls Open again.
void TDBFIndexFile::RestoreSaved(std::vector<std::pair<int64_t, std::string>>& saved, int64_t size) {
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        FStream->WriteAt(it->first, it->second.data(), it->second.size());
    FStream->Truncate(size);
    ForgetNodes();
    FStream.reset();
    Open();
}

// Any mark is discarded without its own restore, and the undo pages then restore the file as it
// was at StartUndo. Without an active transaction only the mark is dropped.
void TDBFIndexFile::RollbackUndo() {
    FMarkActive = false;
    FMark.clear();
    FMarkSaved.clear();
    if (!FUndoActive) return;
    FUndoActive = false;
    std::vector<std::pair<int64_t, std::string>> saved;
    saved.swap(FUndo);
    FUndoSaved.clear();
    RestoreSaved(saved, FUndoSize);
}

// Replaces any earlier mark; the current size is what RollbackToMark truncates back to.
void TDBFIndexFile::SetMark() {
    FMarkActive = true;
    FMarkSize = FStream ? FStream->Size() : 0;
    FMark.clear();
    FMarkSaved.clear();
}

void TDBFIndexFile::ReleaseMark() {
    FMarkActive = false;
    FMark.clear();
    FMarkSaved.clear();
}

// Restores the file to the mark while the transaction goes on: the undo journal is moved out
// before RestoreSaved and put back afterwards, so the pages it saved still let RollbackUndo return
// to the transaction's start.
void TDBFIndexFile::RollbackToMark() {
    if (!FMarkActive) return;
    FMarkActive = false;
    std::vector<std::pair<int64_t, std::string>> saved;
    saved.swap(FMark);
    FMarkSaved.clear();
    const bool undo = FUndoActive;
    const int64_t undoSize = FUndoSize;
    auto undoSaved = std::move(FUndo);
    auto undoSeen = std::move(FUndoSaved);
    RestoreSaved(saved, FMarkSize);
    FUndoActive = undo;
    FUndoSize = undoSize;
    FUndo = std::move(undoSaved);
    FUndoSaved = std::move(undoSeen);
}
