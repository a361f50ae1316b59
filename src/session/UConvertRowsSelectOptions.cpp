/*
 * Persists the row window as three values and turns it into a row count. WindowRowCount returns
 * the source's total unless the type is "Part"; otherwise it returns the rows left after SkipRows,
 * capped at LoadRows.
 */
#include "session/UConvertRowsSelectOptions.h"

#include <algorithm>
#include <stdexcept>
#include <strings.h>

void TConvertRowsSelectOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    WriteString(fileName, section, "LoadRowsType", LoadRowsType);
    WriteInteger(fileName, section, "LoadRows", LoadRows);
    WriteInteger(fileName, section, "SkipRows", SkipRows);
}

void TConvertRowsSelectOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    LoadRowsType = ReadString(fileName, section, "LoadRowsType", "");
    LoadRows = ReadInteger(fileName, section, "LoadRows", 0);
    SkipRows = ReadInteger(fileName, section, "SkipRows", 0);
}

// Objects of another type are never equal.
bool TConvertRowsSelectOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = dynamic_cast<const TConvertRowsSelectOptions*>(&other);
    return o && LoadRowsType == o->LoadRowsType && LoadRows == o->LoadRows && SkipRows == o->SkipRows;
}

bool TConvertRowsSelectOptions::IsPart() const { return strcasecmp(LoadRowsType.c_str(), "part") == 0; }

long long TConvertRowsSelectOptions::WindowRowCount(long long totalRows) const {
    if (!IsPart()) return totalRows;
    if (totalRows > 0 && totalRows < static_cast<long long>(SkipRows) + 1)
        throw std::runtime_error("Error: Skip rows (" + std::to_string(SkipRows) + ") >= Total rows (" +
                                 std::to_string(totalRows) + ")");
    // With SkipRows 5 and LoadRows 10: 12 rows give min(7, 10) = 7, and 5 rows raise the error. 0
    // rows skip the check and give max(0, -5) = 0.
    return std::max<long long>(0, std::min<long long>(totalRows - SkipRows, LoadRows));
}
