// Candidate records of a condition from a structural index tag.
#include "dal/UDBFTagCandidates.h"

#include "dbf/UCDXFile.h"
#include "dbf/UDBFDBase.h"
#include "dbf/UDBFIndexFile.h"
#include "dbf/UMDXFile.h"
#include "dbf/UNTXFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <string>

namespace {

// The tag to answer conditions on a field with; -1 when none may.
int TagOfField(const TDBFIndexFile& index, const TDBFDBase& table, int fieldNo) {
    // Returns the first tag, in tag order, that passes every test: valid, no filter, not nullable,
    // and not a UNIQUE tag unless it is also a candidate. Its prepared field number must also be
    // this column, and its expression's field name must resolve to the same column.
    for (int t = 0; t < index.GetIndexCount(); ++t) {
        const TDBFIndexTag& tag = index.Tag(t);
        if (!index.GetIndexIsValid(t) || !tag.Filter.empty() || tag.Nullable) continue;
        if (tag.Unique && !tag.Candidate) continue;
        if (tag.Prepared->FieldNo != fieldNo || fieldNo < 0) continue;
        if (table.GetFieldNo(index.GetIndexExpressionFieldName(t)) != fieldNo) continue;
        return t;
    }
    return -1;
}

// The tag's first and last keys are those its records give (a tag built
// with another collation or code page, whose keys are not the column's
// bytes, is not used). Moves the table's record buffer.
bool KeysAgreeWithRecords(TDBFIndexFile& index, int t, TDBFDBase& table) {
    // Checks the leftmost entry, then the rightmost; an empty tag has neither and passes. Each
    // entry's record number must lie in 1..record count. The record is loaded 0-based (entry 5
    // reads record 4), and RecordKey must rebuild the stored key byte for byte; a key that cannot
    // be built counts as disagreement.
    for (const bool last : {false, true}) {
        TDBFIndexPosition pos = last ? index.GetRightmostEntry(t) : index.GetLeftmostEntry(t);
        if (!index.AtEntry(pos, t)) continue;
        const TDBFIndexEntry e = index.EntryAt(pos, t);
        if (e.RecNo < 1 || int64_t(e.RecNo) > table.GetRecordCount()) return false;
        table.SetRecno(int(e.RecNo) - 1);
        if (!table.ReadRecord()) return false;
        try {
            if (index.RecordKey(t) != e.Key) return false;
        } catch (const std::exception&) {
            return false;
        }
    }
    return true;
}

// Whether the tag lists as many entries as the table has records (an index
// file another program left behind while appending lacks the new records).
// Counted once per tag and state of both files.
bool TagCoversTable(TDBFIndexFile& index, int t, const TDBFDBase& table) {
    // The verdict cache is shared by all threads. Its key holds the index file, the tag name, the
    // size and write time of both files, and the record count, so a write to either file gives a
    // new key. Past 1000 entries the cache is emptied whole.
    static std::mutex lock;
    static std::map<std::string, bool> verdicts;
    std::error_code ec;
    // With an error code, the filesystem calls report failure through ec instead of throwing, so a
    // stamp is always formed.
    const auto stamp = [&ec](const std::string& f) {
        return std::to_string(std::filesystem::file_size(f, ec)) + ":" +
               std::to_string(std::filesystem::last_write_time(f, ec).time_since_epoch().count());
    };
    const std::string key = index.FileName() + "|" + index.GetIndexName(t) + "|" + stamp(index.FileName()) + "|" +
                            stamp(table.FileName()) + "|" + std::to_string(table.GetRecordCount());
    {
        std::lock_guard<std::mutex> g(lock);
        if (auto it = verdicts.find(key); it != verdicts.end()) return it->second;
    }
    int64_t count = 0;
    TDBFIndexPosition pos = index.GetLeftmostEntry(t);
    // Counting starts at the leftmost position and steps once when that is not on an entry. The
    // loop stops once the count passes the record count: with 10 records and 12 entries it stops
    // at 11, which still fails the comparison.
    if (index.AtEntry(pos, t) || index.IncEntryNo(pos, t)) {
        do ++count;
        while (count <= table.GetRecordCount() && index.IncEntryNo(pos, t));
    }
    const bool covers = count == table.GetRecordCount();
    std::lock_guard<std::mutex> g(lock);
    if (verdicts.size() > 1000) verdicts.clear();
    verdicts[key] = covers;
    return covers;
}

bool TextCandidates(TDBFIndexFile& index, int t, const TVirtualCondition& c, std::vector<uint32_t>& out) {
    // Text is answered only for equality with a text value on an ascending tag, since the walk
    // below moves forward from the low key.
    if (c.Operation != voEqual || c.Value.Kind != vcText || index.GetIndexIsDescending(t)) return false;
    std::string bytes;
    try {
        // BuildKey raises when the text cannot become a key, such as a text the code page cannot
        // hold; the condition is then left to the scan.
        bytes = index.BuildKey(t, TDBFVariant::String(std::string(c.Value.Bytes)));
    } catch (const std::exception&) {
        return false;
    }
    // The value's own bytes: BuildKey padded them with blanks.
    std::string value = bytes;
    while (!value.empty() && value.back() == ' ') value.pop_back();
    // A non-empty value whose key is all blanks, such as "  ", is declined.
    if (c.Value.Bytes.size() > 0 && value.empty()) return false;
    const int length = index.GetIndexKeyLength(t);
    // A key equal to the value once trailing blanks and zeros are dropped
    // starts with the value's bytes and sorts at or above them zero-filled.
    std::string low = value;
    // Example: value "AB" in a 10-byte key gives "AB" plus eight zero bytes, which sorts at or
    // before every key that starts with "AB".
    low.resize(size_t(length), '\0');
    bool found;
    TDBFIndexPosition pos = index.FindFirstEntry(t, low, found);
    // When the search lands past the last entry and cannot step, no key matches: answered with no
    // candidates.
    if (!index.AtEntry(pos, t) && !index.IncEntryNo(pos, t)) return true;
    do {
        const TDBFIndexEntry& e = index.EntryAt(pos, t);
        // The walk stops at the first key not starting with the value. A key is kept only when
        // everything after the value is blanks or zero bytes, so "AB  " matches "AB" but "ABC "
        // does not.
        if (e.Key.compare(0, value.size(), value) != 0) break;
        if (e.Key.find_first_not_of(std::string(" \0", 2), value.size()) == std::string::npos) out.push_back(e.RecNo);
    } while (index.IncEntryNo(pos, t));
    return true;
}

bool NumberTagUsable(const TDBFIndexFile& index, int t) {
    const char k = index.GetIndexKeyType(t);
    const bool mdx = dynamic_cast<const TMDXFile*>(&index) != nullptr;
    // MDX tags answer only N and F keys; the other formats also take B and I.
    return mdx ? (k == 'N' || k == 'F') : (k == 'N' || k == 'F' || k == 'B' || k == 'I');
}

bool NumberCandidates(TDBFIndexFile& index, int t, const TDBFDBase& table, int fieldNo, const TVirtualCondition& c,
                      std::vector<uint32_t>& out) {
    const char k = index.GetIndexKeyType(t);
    if (!NumberTagUsable(index, t) || c.Operation == voNotEqual) return false;
    if (c.Value.Kind != vcInteger && c.Value.Kind != vcFloat) return false;
    const char ft = table.GetFieldType(fieldNo);
    // N or F columns of more than 15 digits are declined, since a double holds only about 15
    // significant decimal digits.
    if ((ft == 'N' || ft == 'F') && table.GetFieldLength(fieldNo) > 15) return false;
    const double v = c.Value.Kind == vcInteger ? double(c.Value.Int) : c.Value.Float;
    if (!std::isfinite(v)) return false;
    // The tolerance is at least 1e-9: v=5 gives 1e-9, v=1e6 gives 1e-3. Equality keeps both
    // widened bounds, and the other operations keep one bound, with the other end left infinite.
    const double tol = std::max(1e-9, std::fabs(v) * 1e-9);
    double lowV = -std::numeric_limits<double>::infinity(), highV = std::numeric_limits<double>::infinity();
    switch (c.Operation) {
        case voEqual:
            lowV = v - tol;
            highV = v + tol;
            break;
        case voGreater:
        case voGreaterEqual: lowV = v - tol; break;
        case voLess:
        case voLessEqual: highV = v + tol; break;
        default: return false;
    }
    // NTX keys are numbers written with the key's decimals: bounds go out to
    // the next value of that precision.
    if (const auto* ntx = dynamic_cast<const TNTXFile*>(&index)) {
        // Example with two decimals, equality on 1.5: the bounds 1.5±1e-9 become
        // floor(149.9999999)/100 = 1.49 and ceil(150.0000001)/100 = 1.51.
        const double scale = std::pow(10.0, ntx->KeyDecimals());
        if (std::isfinite(lowV)) lowV = std::floor(lowV * scale) / scale;
        if (std::isfinite(highV)) highV = std::ceil(highV * scale) / scale;
    }
    auto keyOf = [&](double x, bool low) {
        if (k == 'I') {
            x = low ? std::floor(x) : std::ceil(x);
            x = std::clamp(x, -2147483647.0, 2147483647.0);
            return index.BuildKey(t, TDBFVariant::Integer(int64_t(x)));
        }
        return index.BuildKey(t, TDBFVariant::Float_(x));
    };
    std::string low, high;
    const bool hasLow = std::isfinite(lowV), hasHigh = std::isfinite(highV);
    try {
        if (hasLow) low = keyOf(lowV, true);
        if (hasHigh) high = keyOf(highV, false);
    } catch (const std::exception&) {
        return false;
    }
    // A missing bound is passed as null, leaving that end open; both bounds are inclusive.
    out = index.RecordsInRange(t, hasLow ? &low : nullptr, true, hasHigh ? &high : nullptr, true);
    return true;
}

}  // namespace

bool DBFTagCandidates(TDBFDBase& table, TDBFIndexFile& index, const TVirtualCondition& c, std::vector<int>& recNos) {
    if (c.Column < 0 || c.Column >= table.FieldCount()) return false;
    const int t = TagOfField(index, table, c.Column);
    // The coverage walk reads every entry of the tag, but its verdict is cached per file state.
    if (t < 0 || !TagCoversTable(index, t, table)) return false;
    std::vector<uint32_t> found;
    const char ft = table.GetFieldType(c.Column);
    // Character columns take the text path; every other field type takes the number path, which
    // checks the tag's key type.
    const bool answered =
        ft == 'C' ? TextCandidates(index, t, c, found) : NumberCandidates(index, t, table, c.Column, c, found);
    // The key check runs last and moves the record buffer. When it fails, the candidates are
    // discarded and recNos is left as it was.
    if (!answered || !KeysAgreeWithRecords(index, t, table)) return false;
    recNos.clear();
    // Entries are 1-based; those outside 1..record count are dropped, and the rest become 0-based,
    // sorted and each kept once. {3,1,3} gives {0,2}.
    for (uint32_t r : found)
        if (r >= 1 && int64_t(r) <= table.GetRecordCount()) recNos.push_back(int(r) - 1);
    std::sort(recNos.begin(), recNos.end());
    recNos.erase(std::unique(recNos.begin(), recNos.end()), recNos.end());
    return true;
}

// Repeats the column, operation, tag, field-length and key-type checks of the candidate paths,
// without reading entries or looking at the condition's value.
bool DBFTagMayAnswer(const TDBFDBase& table, const TDBFIndexFile& index, int column, int operation) {
    if (column < 0 || column >= table.FieldCount() || operation == voNotEqual) return false;
    const int t = TagOfField(index, table, column);
    if (t < 0) return false;
    const char ft = table.GetFieldType(column);
    if (ft == 'C') return operation == voEqual && !index.GetIndexIsDescending(t);
    if ((ft == 'N' || ft == 'F') && table.GetFieldLength(column) > 15) return false;
    return NumberTagUsable(index, t);
}
