// The direct reading of a plain select over one virtual table: "select *"
// or "select <column>, ..." from one table, with nothing else (no condition,
// order, grouping, join or expression). Such a statement reads its rows from
// the row source itself instead of through the SQL engine's row loop, which
// copies every value twice more on the way.
// Invariant: the rows are exactly those of the SQL engine's statement: the
// same columns with the same names and types (taken from the engine's own
// preparation of the statement), the same values in the same record order, an
// unreadable value as an unreadable value of its row with the same reason,
// and a failure of the walk raised at the same row with the same text. The
// next row is read ahead as the engine does, and the walk is released at its
// end.
#pragma once

#include "dal/UCRVirtualConnection.h"
#include "dal/UDAProvider.h"

#include <memory>
#include <string>

class TCRDirectSelect {
public:
    // Null unless sql is such a plain select over a table of connection that
    // the SQL engine prepares.
    static std::unique_ptr<TCRDirectSelect> TryPrepare(TCRVirtualConnection& connection, const std::string& sql);

    // Starts a new walk (the first row is read at once).
    std::unique_ptr<TDACursor> Execute();

    // The columns of the row source that the result columns read.
    const std::vector<int>& SourceColumns() const { return FColumns; }

private:
    TCRDirectSelect() = default;

    std::string FSQL;
    TVirtualRowSource* FSource = nullptr;
    std::vector<int> FColumns;
    std::vector<TDAFieldDef> FDefs;
};

// True when sql has the form of a plain select of column names or "*" from
// one table name (any quoting the SQL engine reads), ending in at most a ";".
// tableName is the table's name as written, unquoted.
bool IsPlainColumnSelect(const std::string& sql, std::string& tableName);
