// The row-source contract between the SQL engine's virtual tables and a table
// store. The SQL engine hands a row source the conditions it can check
// (column, operator, value); the source walks its records forward and returns
// only those that satisfy every condition. Values cross as cells whose text
// and blob bytes stay valid until the source moves to another record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum TVirtualCellKind { vcNull = 0, vcInteger = 1, vcFloat = 2, vcText = 3, vcBlob = 6 };

struct TVirtualCell {
    TVirtualCellKind Kind = vcNull;
    int64_t Int = 0;
    double Float = 0;
    // Text (UTF-8) or blob bytes, not owned. A float may carry its own text
    // here when that text is exactly its shortest fixed form, so that a
    // reader can hand it on without printing the double; empty otherwise.
    std::string_view Bytes;
    std::string Owned;  // storage for cells made from SQL values

    static TVirtualCell Null() { return {}; }
};

// Operators of a condition: 0 equal, 1 greater, 2 less, 3 greater or equal,
// 4 less or equal, 5 not equal.
enum TVirtualOperation { voEqual = 0, voGreater = 1, voLess = 2, voGreaterEqual = 3, voLessEqual = 4, voNotEqual = 5 };

struct TVirtualCondition {
    int Column = 0;
    int Operation = voEqual;
    TVirtualCell Value;
};

// One walk over a row source; several may be open on one source at once
// (self-joins, subqueries), each with its own position.
class TVirtualScan {
public:
    virtual ~TVirtualScan() = default;
    // Moves to the next record satisfying every condition; false at the end.
    virtual bool Next() = 0;
    // The 1-based record number of the current record.
    virtual int64_t Bookmark() = 0;
    virtual void GetCell(int column, TVirtualCell& cell) = 0;
};

class TVirtualRowSource {
public:
    virtual ~TVirtualRowSource() = default;
    // "CREATE TABLE VT(...)": the columns as the SQL engine sees them.
    virtual std::string Declaration() = 0;
    // Starts a scan with the given conditions (may be empty), positioned
    // before the first record.
    virtual std::unique_ptr<TVirtualScan> Open(const std::vector<TVirtualCondition>& filter) = 0;
    // Writes; values are in column order. Insert returns the new bookmark.
    virtual int64_t Insert(const std::vector<TVirtualCell>& values) = 0;
    virtual void Update(int64_t bookmark, const std::vector<TVirtualCell>& values) = 0;
    virtual void Delete(int64_t bookmark) = 0;
    // Rows the source holds, for the SQL engine's cost estimates.
    virtual int64_t EstimatedRows() { return 1000000; }
    // Whether the source answers a condition of this operation on the
    // column without reading every record (through an index), for the cost
    // estimates; a wrong answer changes the plan, never the rows.
    virtual bool AnswersByIndex(int column, int operation) { return false; }
};
