// The ".MDX" index file of dBase IV, V and 7 tables, read only: header, tag
// table, tag headers and B-tree blocks. Keys: C text (blank-filled), N the
// 12-byte packed decimal number, D the Julian day as a little-endian double,
// and for dBase 7 I/+ (top bit inverted, big-endian; 0 is four zero bytes),
// O (sortable double) and @ (milliseconds as a big-endian double).
#pragma once

#include "dbf/UDBFIndexFile.h"

class TMDXFile : public TDBFIndexFile {
public:
    using TDBFIndexFile::TDBFIndexFile;

    void Open() override;
    int CompareKeys(int idx, const std::string& a, const std::string& b) const override;
    std::string BuildKey(int idx, const TDBFVariant& value) const override;
    int Version() const { return FVersion; }

protected:
    TDBFIndexNode ReadNode(int idx, int64_t address) override;

private:
    int FVersion = 2;
    int FBlockBytes = 1024;
    std::vector<int> FKeyRecLens;
};

// The 12-byte packed decimal key of a number written as decimal text
// ("-123.45"); raises when the text is not a plain decimal number.
std::string MDXDecimalKey(const std::string& decimalText);
// -1, 0, 1 between two packed decimal keys by their numeric values.
int MDXCompareDecimalKeys(const std::string& a, const std::string& b);
