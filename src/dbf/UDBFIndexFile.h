// A structural index file of a DBF table (".MDX" of dBase IV/V/7, ".CDX" of
// FoxPro 2, Visual FoxPro and Codebase): its tags, each a B-tree that maps
// the keys of one expression to 1-based record numbers.
// The derived formats decode their nodes into TDBFIndexNode (entries in file
// order, each with its key, record number and child address); search and
// walk are written once over that form. A position is the path from the
// root to a leaf entry.
// Keys are bytes as the file holds them; text keys are in the table's code
// page. A file is opened for reading only unless SetWritable asked for
// writing before Open.
//
// Writing (Add, Delete, AddIndex, DeleteIndex, ZapIndex, Create) keeps each
// tag a B-tree in the order of (key, record number) as the file orders keys:
// the insertion and deletion algorithms are written once over decoded
// nodes, and the formats encode, allocate and lay out nodes. A root stays at
// its address (a split root moves both halves into new nodes), so a tag's
// header never changes for a split. Every byte written goes through an undo
// journal (see StartUndo): a change can be taken back to the bytes and size
// the file had, so that a failed or rolled-back write leaves the index as it
// was before.
#pragma once

#include "dbf/UDBFExpression.h"
#include "dbf/UDBFExpressionCalculator.h"
#include "dbf/UDBFStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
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
    int64_t Previous = 0;  // MDX: the block allocated for the tag before this one
};

// A tag to create: over a field (its name is the expression unless one is
// given), named after the field when the name is empty.
struct TIndexFieldValue {
    int FieldNo = -1;
    std::string IndexName;
    std::string Expression;
    std::string Filter;  // CDX only
    bool Descending = false;
    bool Unique = false;
    bool Candidate = false;  // CDX (Visual FoxPro) only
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
    bool Candidate = false;                          // Visual FoxPro candidate: the values are unique in the table
    bool Nullable = false;                           // CDX: the key starts with a null marker byte
    std::unique_ptr<TDBFExpression> Prepared;        // null when the expression could not be parsed
    std::string PrepareError;                        // why it could not, or why it cannot be evaluated here
    std::unique_ptr<TDBFExpression> PreparedFilter;  // null without a filter or when it could not be parsed
    std::string FilterError;                         // why the filter cannot be evaluated here
    bool FilterNotDeleted = false;                   // the filter keeps the records that are not deleted
    int64_t HeaderAddress = 0;                       // file offset of the tag's header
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
    // Before Open or Create: open the file for writing (shared or exclusive
    // as the table is connected).
    void SetWritable(bool writable) { FWritable = writable; }
    bool Writable() const { return FWritable; }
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

    // --- writing ---
    // Creates the file (replacing one of that name) with one tag per
    // definition, and leaves it open for writing.
    virtual void Create(const std::vector<TIndexFieldValue>& tags) = 0;
    // Adds an empty tag; "Index %s already exists" for a name in use.
    virtual void AddIndex(const TIndexFieldValue& tag) = 0;
    // Removes a tag by name (without case); "Index %s not found".
    virtual void DeleteIndex(const std::string& name) = 0;
    // Empties every tag.
    virtual void ZapIndex() = 0;
    // Inserts (key, record number) in order; false (nothing written) when
    // the tag is unique and holds the key already.
    bool Add(int idx, uint32_t recNo, const std::string& key);
    // Removes the entry of that key and record number; false when the tag
    // holds none.
    bool Delete(int idx, uint32_t recNo, const std::string& key);
    // Fills an empty tag with (key, record number) entries given in any
    // order: sorted, a unique tag keeping the first record of each key; a
    // candidate tag raises for a key of two records.
    void BuildTag(int idx, std::vector<TDBFIndexEntry>& entries);
    // Whether the tag holds the key (for any record).
    bool HasKey(int idx, const std::string& key);
    // The record numbers the tag holds for the key.
    std::vector<uint32_t> RecordsOfKey(int idx, const std::string& key);
    // Whether the table's current record belongs in the tag (its FOR filter
    // is true; always without one). Raises when the filter cannot be
    // evaluated.
    bool RecordInFilter(int idx);
    // Whether keys of the tag can be kept: the expression and any filter
    // evaluate against the table. `why` says what cannot.
    bool CanMaintain(int idx, std::string& why) const;

    // Undo journal. StartUndo begins recording (nothing when it records
    // already): the first write over each byte range saves what it held,
    // and the file's size is kept. RollbackUndo writes every saved range
    // back, cuts the file to its size and reads the tags again;
    // CommitUndo forgets the saved bytes. Marks nest one level: a
    // statement's changes inside a transaction are taken back alone with
    // RollbackToMark, or joined to the transaction with ReleaseMark.
    void StartUndo();
    void CommitUndo();
    void RollbackUndo();
    bool Recording() const { return FUndoActive; }
    void SetMark();
    void ReleaseMark();
    void RollbackToMark();
    bool HasMark() const { return FMarkActive; }

protected:
    virtual TDBFIndexNode ReadNode(int idx, int64_t address) = 0;
    // The bytes of a node; false when its entries do not fit in one node.
    virtual bool EncodeNode(int idx, const TDBFIndexNode& node, bool isRoot, std::string& bytes) const = 0;
    // A new node's address for the tag (nothing is written to the node).
    virtual int64_t AllocateNode(int idx, TDBFIndexNode& node) = 0;
    // Whether interior entries carry the record number of their child's
    // last entry (CDX), so that the search can use it.
    virtual bool InteriorHasRecNo() const = 0;
    // Whether the last pointer of an interior node carries no key (MDX).
    virtual bool LastPointerKeyless() const = 0;
    // The file offset of a node address (MDX addresses count 512-byte pages).
    virtual int64_t NodeOffset(int64_t address) const { return address; }
    // Called before the first key goes into a tag (MDX marks its header).
    virtual void BeforeFirstKey(int idx) {}
    // Writes bytes through the undo journal and the node cache.
    void WriteBytes(int64_t pos, const std::string& bytes);
    void TruncateFile(int64_t size);
    void ForgetNodes();
    // The length of a text key of the tag's expression: the text it gives
    // for a record of blank fields.
    int ExpressionTextLength(TDBFIndexTag& tag);
    // Prepares a tag's expression and filter against the table.
    void PrepareTag(TDBFIndexTag& tag);
    // The order of two entries as the file holds them: keys (descending MDX
    // tags reversed), then record numbers when `byRecNo`.
    int EntryOrder(int idx, const std::string& keyA, uint32_t recA, const std::string& keyB, uint32_t recB,
                   bool byRecNo) const;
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

    bool FWritable = false;

private:
    struct TPathStep {
        int64_t Address;
        int EntryNo;
    };
    void WriteNode(int idx, TDBFIndexNode& node, bool isRoot);
    // Writes encoded bytes of a node and keeps the node as the cache's copy.
    void PutNode(TDBFIndexNode&& node, const std::string& bytes);
    // MDX interior nodes: no record numbers, no key on the last pointer.
    void NormalizeNode(TDBFIndexNode& node) const;
    // Stores a modified node at `level` of `path` (splitting it when its
    // entries do not fit, `hint` the entry that was added) and keeps the
    // parents' keys.
    void StoreNode(int idx, std::vector<TPathStep>& path, int level, TDBFIndexNode node, int hint);
    void RaiseParentKey(int idx, std::vector<TPathStep>& path, int level, const TDBFIndexEntry& last);
    void RemoveFromNode(int idx, std::vector<TPathStep>& path, int level);
    // The leaf path to the first entry at or after (key, recNo).
    std::vector<TPathStep> Descend(int idx, const std::string& key, uint32_t recNo, bool forInsert);
    void RestoreSaved(std::vector<std::pair<int64_t, std::string>>& saved, int64_t size);

    std::unordered_map<int64_t, TDBFIndexNode> FNodes;
    bool FUndoActive = false, FMarkActive = false;
    int64_t FUndoSize = 0, FMarkSize = 0;
    std::vector<std::pair<int64_t, std::string>> FUndo, FMark;
    std::unordered_set<int64_t> FUndoSaved, FMarkSaved;
    // Keys compare for the search: descending MDX tags reverse the order.
    bool KeyQualifies(int idx, const std::string& entry, const std::string& key) const;
    void DescendLeftmost(TDBFIndexPosition& pos, int idx, int64_t address, bool rightmost);
};

// The structural index of an open or prepared table (its ".MDX" or ".CDX"),
// opened for reading (or writing); nothing when the table has none.
std::unique_ptr<TDBFIndexFile> OpenStructuralIndex(TDBFDBase& table, bool writable = false);
// The path of a table's structural index file (whether or not it exists).
std::string StructuralIndexPath(const TDBFDBase& table);
// A new, unopened index object of the table's format for `path`; null for
// formats without a structural index.
std::unique_ptr<TDBFIndexFile> NewStructuralIndex(TDBFDBase& table, const std::string& path);

// Double in sortable byte form (big-endian, order-preserving), and back.
std::string DBFSortableDouble(double v);
double DBFDoubleOfSortable(const std::string& key, size_t offset = 0);
// Julian day number of a date value (days since 1899-12-30).
inline double DBFJulianDay(double days) { return days + 2415019.0; }
