// The ".NDX" index file of dBase III, read only: one tag, named after the
// file, in blocks of 512 bytes. Block 0 is the header (root block, key
// length, key type, unique flag, key expression); every other block is a
// node: a key count, then entries of a child block number, a record number
// and the key, each entry padded to a multiple of 4 bytes. Interior nodes
// have one child more than keys, and an interior key is the highest key of
// its child. Keys: C text (blank-filled, in the table's code page), N and D
// a little-endian double (a date as its Julian day number).
#pragma once

#include "dbf/UDBFReadOnlyIndexFile.h"

class TNDXFile : public TDBFReadOnlyIndexFile {
public:
    using TDBFReadOnlyIndexFile::TDBFReadOnlyIndexFile;

    void Open() override;
    int CompareKeys(int idx, const std::string& a, const std::string& b) const override;
    std::string BuildKey(int idx, const TDBFVariant& value) const override;

protected:
    TDBFIndexNode ReadNode(int idx, int64_t address) override;

private:
    int FGroupLength = 0;
    int64_t FBlockCount = 0;
};

// The tag name of a single-tag index file: its file name without folder and
// extension, in upper case.
std::string DBFSingleTagName(const std::string& fileName);
