// One SQL statement on a session: its cursor (taken from the session's
// statement cache when a statement of the same text ran before, and handed
// back to it at the end), execution (full execute or short re-execute when
// the bind metadata is unchanged), LOB binds through
// temporary LOBs, the buffered rows of a query and their LOB values, and
// the defines that fetch LOB columns inline. Invariants: the cursor id comes
// only from the server; a failed execute leaves no cursor behind (the next
// one parses afresh); LOB values are read only after the response that
// named them has ended.
#pragma once

#include "dal/UDAValue.h"
#include "oracle/UOraDataMessage.h"
#include "oracle/UOraStatementCache.h"
#include "oracle/UOraTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ora {

class TOraConnection;

class TOraStatement {
public:
    TOraStatement(TOraConnection& connection, std::string sql);
    ~TOraStatement();
    TOraStatement(const TOraStatement&) = delete;
    TOraStatement& operator=(const TOraStatement&) = delete;

    TStatementKind Kind() const { return FKind; }
    const std::string& Sql() const { return FSql; }

    // Runs the statement for binds[..].Values.size() rows (1 when there are
    // no binds). Queries leave their first rows buffered for Fetch.
    TExecuteResult Execute(const std::vector<TBindColumn>& binds, uint32_t fetchSize, bool autoCommit,
                           bool batchErrors = false, bool rowCounts = false);
    const std::vector<TColumnInfo>& Columns() const { return FCursor.Columns; }
    // After an Execute of a DML statement that raised the server's error: the
    // rows of the array processed before the failing one; -1 when the last
    // Execute raised no server error of a DML row (none, or a transport one).
    int64_t RowsBeforeError() const { return FRowsBeforeError; }
    // How LOB columns are fetched when the server asks for defines: inline as
    // LONG / LONG RAW (default, one round trip per batch) or as locators read
    // with LOB calls (one round trip per value).
    void SetLobsAsLocators(bool on) { FLobsAsLocators = on; }
    // Next row as DAL values; false at the end.
    bool Fetch(std::vector<TDAValue>& row);
    // Closes the server cursor (instead of keeping it in the cache).
    void CloseCursor();

private:
    bool Cacheable() const { return FKind == TStatementKind::Query || FKind == TStatementKind::Dml; }
    void AdoptCachedCursor();
    void FetchMore();
    // Sends the defines for a cursor with LOB columns (see SetLobsAsLocators).
    void DefineLobs();
    void ReadPendingLobs(const std::vector<TPendingLob>& lobs);
    bool HasLobColumns() const;

    TOraConnection& FConn;
    std::string FSql;
    TStatementKind FKind;
    uint32_t FCursorId = 0;
    TOraCursorState FCursor;
    bool FMoreRows = false;
    uint32_t FFetchSize = 100;
    bool FLobsAsLocators = false;
    bool FLobsDefined = false;
    // Bind metadata the server holds for the cursor: a later execution with
    // the same metadata (and no more rows) is a short re-execute.
    std::vector<TOraBoundShape> FBound;
    size_t FBoundRows = 0;
    bool FCanReexecute = false;
    bool FCacheLooked = false;
    int64_t FRowsBeforeError = -1;
};

}  // namespace ora
