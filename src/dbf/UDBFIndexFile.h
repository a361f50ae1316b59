// A structural index file of a DBF table (".MDX" of dBase IV/V/7, ".CDX" of
// FoxPro 2, Visual FoxPro and Codebase), read only: its tags, each a B-tree
// that maps the keys of one expression to 1-based record numbers.
// The derived formats decode their nodes into TDBFIndexNode (entries in file
// order, each with its key, record number and child address); search and
// walk are written once over that form. A position is the path from the
// root to a leaf entry.
// Keys are bytes as the file holds them; text keys are in the table's code
// page. The index file is opened for reading only and never written.
#pragma once

#include "dbf/UDBFExpression.h"
#include "dbf/UDBFExpressionCalculator.h"
#include "dbf/UDBFStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDBFDBase;
class TCodePageConverter;

struct TDBFIndexEntry {
    std::string Key;     // empty for the key-less last pointer of an MDX interior node
    uint32_t RecNo = 0;  // leaves: the record number
    int64_t Child = 0;   // interior nodes: the child's address
};

struct TDBFIndexNode {
    int64_t Address = 0;
    bool IsLeaf = true;
    int64_t LeftSibling = -1, RightSibling = -1;  // CDX only
    std::vector<TDBFIndexEntry> Entries;
};

struct TDBFIndexLevel {
    int64_t Address = 0;
    int EntryNo = 0;
};
// Root first; the last level is a leaf entry (EntryNo may equal the leaf's
// entry count: the place just after its last entry).
using TDBFIndexPosition = std::vector<TDBFIndexLevel>;

struct TDBFIndexTag {
    std::string Name;        // upper case
    std::string Expression;  // as the file holds it
    std::string Filter;      // CDX FOR expression; empty when none
    char KeyType = 0;        // key type letter
    int KeyLength = 0;
    int64_t Root = 0;  // address of the root node
    bool Descending = false;
    bool Unique = false;
    bool Candidate = false;                    // Visual FoxPro candidate: the values are unique in the table
    bool Nullable = false;                     // CDX: the key starts with a null marker byte
    std::unique_ptr<TDBFExpression> Prepared;  // null when the expression could not be parsed
    std::string PrepareError;                  // why it could not, or why it cannot be evaluated here
};

class TDBFIndexFile {
public:
    TDBFIndexFile(TDBFDBase& table, std::string fileName);
    virtual ~TDBFIndexFile();
    TDBFIndexFile(const TDBFIndexFile&) = delete;
    TDBFIndexFile& operator=(const TDBFIndexFile&) = delete;

    // Reads the header and every tag; errors name the file.
    virtual void Open() = 0;
    void Close();
    const std::string& FileName() const { return FFileName; }

    int GetIndexCount() const { return int(FTags.size()); }
    const TDBFIndexTag& Tag(int idx) const { return FTags.at(size_t(idx)); }
    const std::string& GetIndexName(int idx) const { return Tag(idx).Name; }
    // The tag of a name (compared without case; CDX also takes the
    // expression text); -1 when none.
    int GetIndexNo(const std::string& name) const;
    char GetIndexKeyType(int idx) const { return Tag(idx).KeyType; }
    int GetIndexKeyLength(int idx) const { return Tag(idx).KeyLength; }
    bool GetIndexIsDescending(int idx) const { return Tag(idx).Descending; }
    bool GetIndexIsUnique(int idx) const { return Tag(idx).Unique; }
    bool GetIndexNullable(int idx) const { return Tag(idx).Nullable; }
    // The tag's keys can be computed from the table's records (its
    // expression parses and names only fields of the table).
    bool GetIndexIsValid(int idx) const { return Tag(idx).Prepared && Tag(idx).PrepareError.empty(); }
    // The field name when the tag's expression is one field of the table, else "".
    std::string GetIndexExpressionFieldName(int idx) const;

    // -1, 0, 1: the first key against the second under the tag's key type.
    virtual int CompareKeys(int idx, const std::string& a, const std::string& b) const = 0;
    // The key bytes of a value under the tag's key type and length (text is
    // UTF-8 and converted to the table's code page); raises when the value
    // cannot be a key of that type.
    virtual std::string BuildKey(int idx, const TDBFVariant& value) const = 0;
    // The key of the table's current record (the tag's expression evaluated).
    std::string RecordKey(int idx);

    // Searches: the first entry whose key is equal or above `key` (found:
    // equal); the last equal entry when found (else as FindFirstEntry).
    TDBFIndexPosition FindFirstEntry(int idx, const std::string& key, bool& found);
    TDBFIndexPosition FindLastEntry(int idx, const std::string& key, bool& found);
    TDBFIndexPosition GetLeftmostEntry(int idx);
    TDBFIndexPosition GetRightmostEntry(int idx);
    // One entry right or left across leaves; false at the end (unchanged).
    bool IncEntryNo(TDBFIndexPosition& pos, int idx);
    bool DecEntryNo(TDBFIndexPosition& pos, int idx);
    // Whether the position names an entry (not the place after the last one).
    bool AtEntry(const TDBFIndexPosition& pos, int idx);
    const TDBFIndexEntry& EntryAt(const TDBFIndexPosition& pos, int idx);
    // The record numbers of every leaf entry from `first` to `last`
    // inclusive, in key order.
    void FillListByEntries(const TDBFIndexPosition& first, const TDBFIndexPosition& last, std::vector<uint32_t>& list,
                           int idx);
    // Every (key, record number) of the tag in the file's order.
    std::vector<TDBFIndexEntry> AllEntries(int idx);
    // The record numbers whose key lies between `low` and `high` (either may
    // be absent; inclusive or not), in the tag's order. Keys are compared with
    // CompareKeys, so this holds for descending tags too.
    std::vector<uint32_t> RecordsInRange(int idx, const std::string* low, bool lowInclusive, const std::string* high,
                                         bool highInclusive);

protected:
    virtual TDBFIndexNode ReadNode(int idx, int64_t address) = 0;
    const TDBFIndexNode& Node(int idx, int64_t address);
    // Blank-filled text keys in the table's code page; the fill of others.
    std::string TextKey(const TDBFVariant& value, int length, char fill) const;
    // The key type a tag on an expression yields ('C' for text).
    char ExpressionKeyType(const TDBFExpression& root) const;
    std::string ReadBytes(int64_t pos, size_t n, const char* what);

    TDBFDBase& FTable;
    std::string FFileName;
    std::unique_ptr<TDBFStream> FStream;
    std::vector<TDBFIndexTag> FTags;
    std::unique_ptr<TCodePageConverter> FEncoding;
    TDBFExpressionCalculator FCalculator;

private:
    TDBFIndexNode FCached;
    int FCachedTag = -2;
    // Keys compare for the search: descending MDX tags reverse the order.
    bool KeyQualifies(int idx, const std::string& entry, const std::string& key) const;
    void DescendLeftmost(TDBFIndexPosition& pos, int idx, int64_t address, bool rightmost);
};

// The structural index of an open or prepared table (its ".MDX" or ".CDX"),
// opened for reading; nothing when the table has none.
std::unique_ptr<TDBFIndexFile> OpenStructuralIndex(TDBFDBase& table);

// Double in sortable byte form (big-endian, order-preserving), and back.
std::string DBFSortableDouble(double v);
double DBFDoubleOfSortable(const std::string& key, size_t offset = 0);
// Julian day number of a date value (days since 1899-12-30).
inline double DBFJulianDay(double days) { return days + 2415019.0; }
