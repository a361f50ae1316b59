/*
 * Builds a sorted in-memory key list for one DBF column and answers comparison conditions with
 * candidate record numbers. The constructor reads each record once and files its value as a text
 * key or a numeric key by the column's kind, or in FAlways when it cannot be placed. Candidates
 * binary-searches the sorted keys through Range and then appends FAlways, so the scan must still
 * recheck every candidate.
 */
#include "dal/UVirtualDBFIndex.h"

#include "dal/UDBFData.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

bool TVirtualDBFIndex::Keyable(const TDBFDBase& t, int i) {
    switch (t.GetFieldType(i)) {
        case 'C':
        case 'V':
        case 'I':
        case 'N':
        case 'F':
        case 'O': return true;
        case 'B': return t.DBFFormat() == dfVisualFoxPro;
        default: return false;
    }
}

TVirtualDBFIndex::TVirtualDBFIndex(TDBFDBase& t, int fieldNo) {
    const char type = t.GetFieldType(fieldNo);
    // C and V columns keep text keys; every other keyable type keeps numeric keys.
    FText = type == 'C' || type == 'V';
    TDBFValue v;
    TVirtualCell cell;
    std::string scratch;
    for (int r = 0; r < t.GetRecordCount(); ++r) {
        t.SetRecno(r);
        try {
            // A false ReadRecord ends the walk, so later records enter none of the lists.
            if (!t.ReadRecord()) break;
            t.ReadField(fieldNo, v);
        } catch (const std::exception&) {
            FAlways.push_back(r);  // its scan reports the reason
            continue;
        }
        DBFValueToCell(v, cell, scratch);
        if (cell.Kind == vcNull) continue;  // a null never matches
        // A value of the other kind, such as a text in a numeric column, cannot be ordered with
        // the keys, so it lands in FAlways.
        if (FText && cell.Kind == vcText) FTexts.emplace_back(std::string(cell.Bytes), r);
        else if (!FText && cell.Kind == vcInteger) FNumbers.emplace_back(double(cell.Int), r);
        else if (!FText && cell.Kind == vcFloat) FNumbers.emplace_back(cell.Float, r);
        else FAlways.push_back(r);
    }
    // Stable sorts keep equal keys in record order, so the hits for one key come out ascending.
    std::stable_sort(FTexts.begin(), FTexts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::stable_sort(FNumbers.begin(), FNumbers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

bool TVirtualDBFIndex::Usable(const TVirtualCondition& c) const {
    if (c.Operation < voEqual || c.Operation > voNotEqual) return false;
    if (c.Value.Kind == vcNull) return true;  // nothing matches
    return FText ? c.Value.Kind == vcText : (c.Value.Kind == vcInteger || c.Value.Kind == vcFloat);
}

namespace {

template <typename Keys, typename Key>
void Range(const Keys& keys, const Key& lo, const Key& hi, int op, std::vector<int>& out) {
    // [first, last) of keys within [lo, hi] (for texts lo == hi).
    const auto first =
        std::lower_bound(keys.begin(), keys.end(), lo, [](const auto& e, const Key& k) { return e.first < k; });
    const auto last =
        std::upper_bound(keys.begin(), keys.end(), hi, [](const Key& k, const auto& e) { return k < e.first; });
    auto add = [&](auto b, auto e) {
        for (auto it = b; it != e; ++it) out.push_back(it->second);
    };
    switch (op) {
        case voEqual: add(first, last); break;
        // With lo == hi, greater starts past the equal keys; with a widened range it starts at lo,
        // so near values stay in.
        case voGreater: add(lo == hi ? last : first, keys.end()); break;
        case voGreaterEqual: add(first, keys.end()); break;
        case voLess: add(keys.begin(), lo == hi ? first : last); break;
        case voLessEqual: add(keys.begin(), last); break;
        default: add(keys.begin(), keys.end()); break;  // not equal: every value
    }
}

}  // namespace

std::vector<int> TVirtualDBFIndex::Candidates(const TVirtualCondition& c) const {
    std::vector<int> out;
    // A null value matches nothing, and FAlways is skipped as well.
    if (c.Value.Kind == vcNull) return out;
    if (FText) {
        const std::string key(c.Value.Bytes);
        Range(FTexts, key, key, c.Operation, out);
    } else {
        const double v = c.Value.Kind == vcInteger ? double(c.Value.Int) : c.Value.Float;
        // For v = 5e6, tol = 5e-6; for v = 0.001, tol = 1e-12, because the relative part would be
        // smaller. Greater and less become their inclusive forms over [v - tol, v + tol].
        const double tol = std::max(1e-12, 1e-12 * std::fabs(v));
        // With a tolerance the ranges widen: values too close to call stay in.
        if (c.Operation == voEqual || c.Operation == voNotEqual) Range(FNumbers, v - tol, v + tol, c.Operation, out);
        else if (c.Operation == voGreater || c.Operation == voGreaterEqual)
            Range(FNumbers, v - tol, v + tol, voGreaterEqual, out);
        else Range(FNumbers, v - tol, v + tol, voLessEqual, out);
    }
    // The result follows key order and then FAlways, so it is not sorted by record number.
    out.insert(out.end(), FAlways.begin(), FAlways.end());
    return out;
}
