// Search and walk over decoded index nodes, shared by MDX and CDX, and the
// pieces of key building both formats use.
#include "dbf/UDBFIndexFile.h"

#include "dbf/UDBFDBase.h"
#include "dbf/UDBFExpressionParser.h"
#include "dbf/UMDXFile.h"
#include "dbf/UCDXFile.h"
#include "platform/UCodePages.h"

#include <cstring>
#include <stdexcept>

TDBFIndexFile::TDBFIndexFile(TDBFDBase& table, std::string fileName) : FTable(table), FFileName(std::move(fileName)) {
    if (table.CodePage() != 0) FEncoding = std::make_unique<TCodePageConverter>(table.CodePage());
}

TDBFIndexFile::~TDBFIndexFile() = default;

void TDBFIndexFile::Close() {
    FStream.reset();
    FTags.clear();
    FCachedTag = -2;
}

std::string TDBFIndexFile::ReadBytes(int64_t pos, size_t n, const char* what) {
    std::string buf(n, '\0');
    if (FStream->ReadAt(pos, buf.data(), n) != n) throw std::runtime_error(std::string(what) + " (" + FFileName + ")");
    return buf;
}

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

std::string TDBFIndexFile::GetIndexExpressionFieldName(int idx) const {
    const TDBFExpression* root = Tag(idx).Prepared.get();
    if (!root || !root->Left || root->Left->ExpressionType != etField) return "";
    const int n = FTable.GetFieldNo(root->Left->Value.Text);
    return n < 0 ? "" : FTable.GetFieldName(n);
}

const TDBFIndexNode& TDBFIndexFile::Node(int idx, int64_t address) {
    if (FCachedTag != idx || FCached.Address != address) {
        FCachedTag = -2;
        FCached = ReadNode(idx, address);
        FCached.Address = address;
        FCachedTag = idx;
    }
    return FCached;
}

bool TDBFIndexFile::KeyQualifies(int idx, const std::string& entry, const std::string& key) const {
    if (entry.empty()) return true;  // the last pointer of an MDX interior node
    const int c = CompareKeys(idx, entry, key);
    return Tag(idx).Descending && dynamic_cast<const TMDXFile*>(this) ? c <= 0 : c >= 0;
}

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
        if (i == count) i = count - 1;
        pos.push_back({address, i});
        address = n.Entries[size_t(i)].Child;
    }
}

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

bool TDBFIndexFile::AtEntry(const TDBFIndexPosition& pos, int idx) {
    if (pos.empty()) return false;
    const TDBFIndexNode& n = Node(idx, pos.back().Address);
    return pos.back().EntryNo >= 0 && pos.back().EntryNo < int(n.Entries.size());
}

const TDBFIndexEntry& TDBFIndexFile::EntryAt(const TDBFIndexPosition& pos, int idx) {
    const TDBFIndexNode& n = Node(idx, pos.back().Address);
    return n.Entries.at(size_t(pos.back().EntryNo));
}

// Moving goes through the parents (both formats keep a full path), so that
// it does not depend on sibling links.
bool TDBFIndexFile::IncEntryNo(TDBFIndexPosition& pos, int idx) {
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

std::vector<uint32_t> TDBFIndexFile::RecordsInRange(int idx, const std::string* low, bool lowInclusive,
                                                    const std::string* high, bool highInclusive) {
    // Entries are in the file's order; for an ascending tag the walk can
    // start at the lower bound and stop at the upper one.
    const bool ascending = !Tag(idx).Descending;
    std::vector<uint32_t> out;
    TDBFIndexPosition pos;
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
            if (c < 0 || (c == 0 && !lowInclusive)) continue;
        }
        if (high) {
            const int c = CompareKeys(idx, e.Key, *high);
            if (c > 0 || (c == 0 && !highInclusive)) {
                if (ascending) break;
                continue;
            }
        }
        out.push_back(e.RecNo);
    } while (IncEntryNo(pos, idx));
    return out;
}

std::string TDBFIndexFile::TextKey(const TDBFVariant& value, int length, char fill) const {
    std::string bytes;
    if (value.Kind == dvString) bytes = FEncoding ? FEncoding->FromUtf8(value.Text) : value.Text;
    else if (!value.IsNull()) throw std::runtime_error("A text key cannot be made of a value that is not text");
    if (int(bytes.size()) > length) bytes.resize(size_t(length));
    bytes.append(size_t(length) - bytes.size(), fill);
    return bytes;
}

namespace {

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

std::unique_ptr<TDBFIndexFile> OpenStructuralIndex(TDBFDBase& table) {
    if (!table.HasStructuralIndexFile()) return nullptr;
    const std::string& f = table.FileName();
    const size_t dot = f.find_last_of('.');
    const size_t slash = f.find_last_of('/');
    const std::string stem =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? f.substr(0, dot) : f;
    const std::string path = FindFileIgnoringCase(stem + table.GetIndexExt());
    std::unique_ptr<TDBFIndexFile> file;
    if (table.GetIndexExt() == ".MDX") file = std::make_unique<TMDXFile>(table, path);
    else if (table.GetIndexExt() == ".CDX") file = std::make_unique<TCDXFile>(table, path);
    else return nullptr;
    file->Open();
    return file;
}

std::string DBFSortableDouble(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    if (v >= 0 || (bits >> 63) == 0) bits ^= uint64_t(1) << 63;
    else bits = ~bits;
    std::string out(8, '\0');
    DBFPutBE64(out.data(), bits);
    return out;
}

double DBFDoubleOfSortable(const std::string& key, size_t offset) {
    uint64_t bits = DBFGetBE64(key.data() + offset);
    if (bits >> 63) bits ^= uint64_t(1) << 63;
    else bits = ~bits;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}
