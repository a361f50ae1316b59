// The in-memory local index of one column of a DBF table (the connection
// option IndexOnReading=ikLocal): every record's value of the column, read
// once with the table's own decoding and sorted, so that a condition on the
// column finds its candidate records without reading the others. The index
// holds that column of the whole table in memory (a text column with its
// texts) for the life of the table data object, until the table changes.
//
// Invariant: the candidates of a condition are every record whose value may
// satisfy it under the SQL engine's comparison (the scan checks each one
// again): nulls never match; numbers compare with a tolerance of
// max(1e-12, 1e-12 x the magnitude), so values too close to call are kept;
// values that are neither numbers nor texts of the column's kind (a decimal
// text of more than 15 digits, a value that cannot be decoded) are always
// candidates. A condition whose value is of the other kind is not answered
// (Usable is false) and the table is scanned.
#pragma once

#include "dal/UVirtualTable.h"
#include "dbf/UDBFDBase.h"

#include <string>
#include <vector>

class TVirtualDBFIndex {
public:
    // Whether a field of this type letter is keyed: texts (C, V), 32-bit
    // integers (I) and floats (N, F, O, and B of Visual FoxPro).
    static bool Keyable(const TDBFDBase& table, int fieldNo);
    // Reads every record of the table (the table's record buffer is left on
    // another record than before).
    TVirtualDBFIndex(TDBFDBase& table, int fieldNo);

    bool Usable(const TVirtualCondition& condition) const;
    // 0-based record numbers that may satisfy the condition.
    std::vector<int> Candidates(const TVirtualCondition& condition) const;
    size_t KeyCount() const { return FNumbers.size() + FTexts.size(); }

private:
    bool FText = false;
    std::vector<std::pair<double, int>> FNumbers;
    std::vector<std::pair<std::string, int>> FTexts;
    std::vector<int> FAlways;  // values the comparison cannot place
};
