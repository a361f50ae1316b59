// The ".NTX" index file of Clipper, read only: one tag, named after the
// file, in pages of 1024 bytes. Page 0 is the header (signature, root page
// offset, entry and key sizes, decimals, key expression, unique and
// descending flags, FOR expression). A page holds a count and a table of
// offsets to its entries; an entry is a child page offset, a record number
// and the key. Clipper's tree keeps keys in its interior pages too (a
// classic B-tree): the entries of an interior page are records of their
// own, between the subtrees of their children.
// Keys are text: C as blank-filled text in the table's code page, D as
// YYYYMMDD, N as the number written with the key's length and decimals,
// leading blanks as zeros, and the digits of a negative number (its sign
// turned into a zero) replaced by the characters below '0' (',' for 0 down
// to '#' for 9), so that keys sort bytewise.
//
// The tree is handed to the shared search and walk as one whose records
// sit in leaves only: an interior entry goes down, as the last record of
// the child on its left, into that child's subtree. A node's address holds
// both its page and the page and slot of the entry it carries down.
#pragma once

#include "dbf/UDBFReadOnlyIndexFile.h"

class TNTXFile : public TDBFReadOnlyIndexFile {
public:
    using TDBFReadOnlyIndexFile::TDBFReadOnlyIndexFile;

    void Open() override;
    int CompareKeys(int idx, const std::string& a, const std::string& b) const override;
    std::string BuildKey(int idx, const TDBFVariant& value) const override;
    int KeyDecimals() const { return FDecimals; }

protected:
    TDBFIndexNode ReadNode(int idx, int64_t address) override;

private:
    struct TPage {
        int Count = 0;
        std::vector<uint32_t> Children;  // Count + 1 page offsets (0 in leaves)
        std::vector<uint32_t> RecNos;    // Count
        std::vector<std::string> Keys;   // Count
    };
    TPage ReadPage(int idx, int64_t page);
    int FItemSize = 0;
    int FMaxItem = 0;
    int FDecimals = 0;
};

// The key of a number as Clipper writes it into an NTX file of the given
// key length and decimals; raises when it does not fit.
std::string NTXNumberKey(double value, int length, int decimals);
