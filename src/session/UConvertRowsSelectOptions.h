// Which rows of each source item a session converts: all of them, or a window
// of "LoadRows" rows after skipping "SkipRows". An empty or unknown
// "LoadRowsType" behaves as "All".
#pragma once

#include "session/UDataConvertModel.h"

#include <string>

class TConvertRowsSelectOptions : public TDataConvertModel {
public:
    BM_CLASS_NAME(TConvertRowsSelectOptions)

    std::string LoadRowsType;  // "All" or "Part", compared case-insensitively
    int LoadRows = 0;
    int SkipRows = 0;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;

    // True when a window of rows is taken ("Part" in any letter case).
    bool IsPart() const;
    // The window's first row, counted from 1.
    int FirstRow() const { return SkipRows + 1; }
    // The number of rows the window delivers from a source of totalRows rows;
    // raises "Error: Skip rows (n) >= Total rows (t)" when totalRows > 0 and
    // not more than SkipRows. Without a window, totalRows itself.
    long long WindowRowCount(long long totalRows) const;
};
