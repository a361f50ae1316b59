// SQL statements on a session (see UOraStatement.h).
#include "oracle/UOraStatement.h"

#include "oracle/UOraConnection.h"
#include "oracle/UOraError.h"
#include "oracle/UOraExecuteMessage.h"
#include "oracle/UOraFetchMessage.h"

#include <algorithm>
#include <cctype>

namespace ora {

// ---------------------------------------------------------------------------
// SQL text helpers

TStatementKind ClassifySql(const std::string& sql) {
    size_t i = 0;
    for (;;) {
        while (i < sql.size() && (std::isspace(static_cast<unsigned char>(sql[i])) || sql[i] == '(')) ++i;
        if (sql.compare(i, 2, "--") == 0) {
            // The newline found here is consumed as whitespace on the next pass of the loop.
            i = sql.find('\n', i);
            if (i == std::string::npos) return TStatementKind::Dml;
            continue;
        }
        if (sql.compare(i, 2, "/*") == 0) {
            i = sql.find("*/", i + 2);
            if (i == std::string::npos) return TStatementKind::Dml;
            i += 2;
            continue;
        }
        break;
    }
    // The word ends at the first non-letter, so "SELECT*" still reads as SELECT; an empty word
    // (text starting with a digit or symbol) falls through to Dml.
    std::string word;
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])))
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
    if (word == "SELECT" || word == "WITH") return TStatementKind::Query;
    if (word == "BEGIN" || word == "DECLARE" || word == "CALL") return TStatementKind::PlSql;
    static const char* const ddl[] = {"CREATE", "ALTER",   "DROP",      "TRUNCATE",  "GRANT",
                                      "REVOKE", "ANALYZE", "AUDIT",     "NOAUDIT",   "COMMENT",
                                      "RENAME", "PURGE",   "FLASHBACK", "ASSOCIATE", "DISASSOCIATE"};
    for (const char* d : ddl)
        if (word == d) return TStatementKind::Ddl;
    // Every other first word, INSERT, UPDATE, DELETE and MERGE among them, counts as Dml.
    return TStatementKind::Dml;
}

// Collects marker names in order of occurrence with duplicates kept, skipping quoted text and
// comments: "a = :x and b = :x" gives {"x", "x"}.
std::vector<std::string> BindMarkerNames(const std::string& sql) {
    std::vector<std::string> names;
    for (size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            const size_t e = sql.find(c, i + 1);
            i = e == std::string::npos ? sql.size() : e + 1;
        } else if (sql.compare(i, 2, "--") == 0) {
            const size_t e = sql.find('\n', i);
            i = e == std::string::npos ? sql.size() : e + 1;
        } else if (sql.compare(i, 2, "/*") == 0) {
            const size_t e = sql.find("*/", i + 2);
            i = e == std::string::npos ? sql.size() : e + 2;
        } else if (c == ':' && i + 1 < sql.size() && sql[i + 1] != ':' && sql[i + 1] != '=' &&
                   (i == 0 || sql[i - 1] != ':')) {
            // A colon counts as a marker only outside "::" and ":=", so PL/SQL assignments are not
            // taken as binds; a colon followed by no name character adds nothing.
            size_t j = i + 1;
            while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_' ||
                                      sql[j] == '$' || sql[j] == '#'))
                ++j;
            if (j > i + 1) names.push_back(sql.substr(i + 1, j - i - 1));
            i = j;
        } else {
            ++i;
        }
    }
    return names;
}

std::string TColumnInfo::TypeName() const {
    switch (OraType) {
        case otVarchar: return CsForm == CsFormNChar ? "NVARCHAR2" : "VARCHAR2";
        case otChar: return CsForm == CsFormNChar ? "NCHAR" : "CHAR";
        case otNumber: return Precision > 0 && Scale == -127 ? "FLOAT" : "NUMBER";
        case otBinaryInteger: return "BINARY_INTEGER";
        case otLong: return "LONG";
        case otRowid: return "ROWID";
        case otUrowid: return "UROWID";
        case otDate: return "DATE";
        case otRaw: return "RAW";
        case otLongRaw: return "LONG RAW";
        case otBinaryFloat: return "BINARY_FLOAT";
        case otBinaryDouble: return "BINARY_DOUBLE";
        case otClob: return CsForm == CsFormNChar ? "NCLOB" : "CLOB";
        case otBlob: return "BLOB";
        case otBfile: return "BFILE";
        case otJson: return "JSON";
        case otTimestamp: return "TIMESTAMP";
        case otTimestampTz: return "TIMESTAMP WITH TIME ZONE";
        case otTimestampLtz: return "TIMESTAMP WITH LOCAL TIME ZONE";
        case otIntervalYM: return "INTERVAL YEAR TO MONTH";
        case otIntervalDS: return "INTERVAL DAY TO SECOND";
        case otBoolean: return "BOOLEAN";
        case otCursor: return "REF CURSOR";
    }
    // Codes outside the switch come back as "TYPE n".
    return "TYPE " + std::to_string(OraType);
}

// ---------------------------------------------------------------------------
// Statements

TOraStatement::TOraStatement(TOraConnection& connection, std::string sql)
    : FConn(connection), FSql(std::move(sql)), FKind(ClassifySql(FSql)) {
    // Trailing semicolons and blanks are cut from SQL and DDL text, "SELECT 1 FROM dual; "
    // becoming "SELECT 1 FROM dual"; PL/SQL text keeps its final semicolon.
    while (!FSql.empty() && (FSql.back() == ';' || std::isspace(static_cast<unsigned char>(FSql.back()))) &&
           FKind != TStatementKind::PlSql)
        FSql.pop_back();
}

TOraStatement::~TOraStatement() {
    // Queries and DML hand their cursor to the session cache together with everything the server
    // was told about it; the id is zeroed first so that the CloseCursor below does not also queue
    // the kept cursor for closing.
    if (FCursorId != 0 && Cacheable()) {
        TOraCachedCursor c;
        c.CursorId = FCursorId;
        c.Columns = FCursor.Columns;
        c.FetchColumns = FCursor.FetchColumns;
        c.LobsDefined = FLobsDefined;
        c.LobsAsLocators = FLobsAsLocators;
        c.Bound = FBound;
        c.BoundRows = FBoundRows;
        c.CanReexecute = FCanReexecute;
        FCursorId = 0;
        FConn.KeepCursor(FSql, std::move(c));
    }
    CloseCursor();
}

void TOraStatement::AdoptCachedCursor() {
    // Set before the checks so that a statement asks the cache at most once, even when nothing was
    // found.
    FCacheLooked = true;
    if (!Cacheable()) return;
    std::optional<TOraCachedCursor> c = FConn.TakeCachedCursor(FSql);
    if (!c) return;
    // LOB columns defined for the other way of fetching them: start afresh.
    if (c->LobsDefined && c->LobsAsLocators != FLobsAsLocators) {
        // The mismatched cursor is closed and this statement keeps no cursor, so its execute sends
        // the text and parses afresh.
        FConn.QueueCursorClose(c->CursorId);
        return;
    }
    FCursorId = c->CursorId;
    FCursor.Columns = std::move(c->Columns);
    FCursor.FetchColumns = std::move(c->FetchColumns);
    FCursor.LastRow.assign(FCursor.Columns.size(), TDAValue::Null());
    FLobsDefined = c->LobsDefined;
    FBound = std::move(c->Bound);
    FBoundRows = c->BoundRows;
    FCanReexecute = c->CanReexecute;
}

// Also forgets the bind metadata and LOB defines, so the next Execute is a full one that sends the
// text.
void TOraStatement::CloseCursor() {
    if (FCursorId != 0) FConn.QueueCursorClose(FCursorId);
    FCursorId = 0;
    FCanReexecute = false;
    FBound.clear();
    FLobsDefined = false;
    FCursor.Rows.clear();
    FMoreRows = false;
}

bool TOraStatement::HasLobColumns() const {
    return std::any_of(FCursor.FetchColumns.begin(), FCursor.FetchColumns.end(),
                       [](const TColumnInfo& c) { return c.IsLob(); });
}

// Fills in values that the response only named by locator, one ReadLob call per value after the
// response has ended; each pending entry gives the buffered row and column it belongs to.
void TOraStatement::ReadPendingLobs(const std::vector<TPendingLob>& lobs) {
    for (const TPendingLob& lob : lobs) {
        const TColumnInfo& c = FCursor.Columns[lob.Col];
        FCursor.Rows[lob.Row][lob.Col] = TDAValue::Of(FConn.ReadLob(lob.Locator, c.OraType, c.CsForm, lob.Length));
    }
}

TExecuteResult TOraStatement::Execute(const std::vector<TBindColumn>& binds, uint32_t fetchSize, bool autoCommit,
                                      bool batchErrors, bool rowCounts) {
    // Reset first so that every exit except a failing DML array reports -1.
    FRowsBeforeError = -1;
    if (!FConn.Connected()) throw EOraError(oeNotConnected, "ORA-03114: not connected to ORACLE", true);
    // Only an Execute on a statement without a cursor that has not yet asked consults the cache.
    if (FCursorId == 0 && !FCacheLooked) AdoptCachedCursor();
    FCursor.Rows.clear();
    FMoreRows = false;
    // A fetch size of 0 means 100 rows per round trip.
    FFetchSize = fetchSize == 0 ? 100 : fetchSize;
    const bool isQuery = FKind == TStatementKind::Query;
    const bool isPlSql = FKind == TStatementKind::PlSql;
    const bool isDdl = FKind == TStatementKind::Ddl;
    size_t rows = 1;
    // All bind columns are taken to hold as many rows as the first; zero rows return an empty
    // result without a server call.
    if (!binds.empty()) rows = binds[0].RowCount();
    if (rows == 0) return {};
    if (isQuery && rows > 1) throw EOraError(0, "A query cannot be executed for several rows of binds");
    for (const TBindColumn& b : binds)
        if (b.CsForm == CsFormNChar && FConn.Caps().NCharset != NCharsetUtf16)
            throw EOraError(0, "The national character set of the database (id " +
                                   std::to_string(FConn.Caps().NCharset) +
                                   ") is not AL16UTF16; bind national character data as ordinary text "
                                   "(UseUnicode=False)");
    // Per-row counts are requested for everything except queries and PL/SQL.
    const bool wantRowCounts = rowCounts && !isQuery && !isPlSql;

    // LOB binds: contents go into temporary LOBs first, freed after the call.
    std::vector<std::vector<std::string>> lobLocators(binds.size());
    std::vector<std::string> temporaries;
    // Collects every temporary LOB created below and frees them when Execute returns or throws,
    // skipping a lost session and swallowing errors so that an exception already in flight is not
    // replaced.
    struct TFreeLater {
        TOraConnection& C;
        std::vector<std::string>& L;
        ~TFreeLater() {
            for (const std::string& l : L) {
                try {
                    if (C.Connected()) C.FreeTemporaryLob(l);
                } catch (...) {
                }
            }
        }
    } freeLater{FConn, temporaries};
    for (size_t k = 0; k < binds.size(); ++k) {
        if (!binds[k].IsLob()) continue;
        lobLocators[k].resize(rows);
        // A null row value gets no temporary LOB and leaves an empty locator in its slot.
        for (size_t row = 0; row < rows; ++row) {
            const std::string* v = binds[k].ValueAt(row);
            if (!v) continue;
            lobLocators[k][row] = FConn.CreateTemporaryLob(binds[k].OraType, *v);
            temporaries.push_back(lobLocators[k][row]);
        }
    }

    std::vector<TOraBoundShape> shape;
    bool hasLobBinds = false;
    for (const TBindColumn& b : binds) {
        shape.push_back({b.OraType, b.CsForm, b.BufferSize, b.IsLong});
        hasLobBinds = hasLobBinds || b.IsLob();
    }
    // A short re-execute reuses what the server already holds, so it is chosen only when nothing
    // would change: same bind shapes, no more rows than bound before, no LOB binds or LOB defines,
    // neither batch errors nor row counts asked for; DDL always goes in full.
    const bool reexecute = FCanReexecute && FCursorId != 0 && !isDdl && !batchErrors && !wantRowCounts &&
                           !FLobsDefined && !hasLobBinds && shape == FBound && rows <= FBoundRows;

    TOraExecuteMessage m(reexecute ? TExecuteForm::Reexecute : TExecuteForm::Execute, isQuery, FConn.Caps(), FCursor);
    m.CursorId = FCursorId;
    // The text is sent only when there is no cursor to reuse, and always for DDL.
    if (FCursorId == 0 || isDdl) m.Sql = FSql;
    m.IsPlSql = isPlSql;
    m.AutoCommit = autoCommit;
    m.BatchErrors = batchErrors;
    m.WantRowCounts = wantRowCounts;
    m.FetchSize = FFetchSize;
    m.Rows = rows;
    m.Binds = &binds;
    m.LobLocators = &lobLocators;
    FConn.Call(m, false);
    const TErrorInfo& e = m.Error;
    // A full execute returns the cursor id the server chose; zero keeps the current id.
    if (e.CursorId != 0) FCursorId = e.CursorId;
    TExecuteResult result;
    result.RowCount = e.RowCount;
    result.BatchErrors = e.BatchErrors;
    result.RowCounts = m.RowCounts;
    // Batch errors that come with details count as success and reach the caller in the result;
    // no-data-found is not a failure either.
    const bool batchOnly = e.Number == oeBatchErrors && !e.BatchErrors.empty();
    const bool failed = e.Number != 0 && e.Number != oeNoDataFound && !batchOnly;
    if (failed) {
        // The cursor may not hold a parsed statement: start afresh next time.
        CloseCursor();
    } else if (!reexecute) {
        // After a successful full execute the server holds these shapes for the cursor; PL/SQL is
        // never re-executed the short way.
        FBound = std::move(shape);
        FBoundRows = rows;
        FCanReexecute = !isPlSql;
    }
    if (isQuery) {
        if (e.Number == oeNoDataFound) {
            FMoreRows = false;
        } else if (e.Number != 0) {
            FCursor.Rows.clear();
            throw ServerError(static_cast<int>(e.Number), e.Message);
        } else {
            FMoreRows = true;
        }
        // A query with LOB columns whose first response brought no rows while more are expected
        // gets its defines sent now, which also fetches a batch.
        if (HasLobColumns() && FCursor.Rows.empty() && FMoreRows) DefineLobs();
        ReadPendingLobs(m.Lobs);
    } else if (failed) {
        // Without batch errors an array stops at its first failing row; the
        // row count tells how many rows went before it.
        if (!isPlSql && !isDdl) FRowsBeforeError = static_cast<int64_t>(e.RowCount);
        throw ServerError(static_cast<int>(e.Number), e.Message);
    }
    return result;
}

void TOraStatement::DefineLobs() {
    FLobsDefined = true;
    // Inline fetching changes CLOB to LONG and BLOB to LONG RAW in FetchColumns only, so Columns
    // still reports the declared types; NCLOB shares otClob and becomes LONG too.
    if (!FLobsAsLocators)
        for (TColumnInfo& c : FCursor.FetchColumns) {
            if (c.OraType == otClob) {
                c.OraType = otLong;
                c.BufferSize = MaxLongLength;
            } else if (c.OraType == otBlob) {
                c.OraType = otLongRaw;
                c.BufferSize = MaxLongLength;
            }
        }
    TOraExecuteMessage m(TExecuteForm::Define, true, FConn.Caps(), FCursor);
    m.CursorId = FCursorId;
    m.FetchSize = FFetchSize;
    FConn.Call(m, false);
    // As in FetchMore: no-data-found ends the rows, any other error throws.
    if (m.Error.Number == oeNoDataFound) FMoreRows = false;
    else if (m.Error.Number != 0) throw ServerError(static_cast<int>(m.Error.Number), m.Error.Message);
    ReadPendingLobs(m.Lobs);
}

void TOraStatement::FetchMore() {
    TOraFetchMessage m(FCursorId, FFetchSize, FConn.Caps(), FCursor);
    FConn.Call(m, false);
    if (m.Error.Number == oeNoDataFound) FMoreRows = false;
    else if (m.Error.Number != 0) throw ServerError(static_cast<int>(m.Error.Number), m.Error.Message);
    ReadPendingLobs(m.Lobs);
}

bool TOraStatement::Fetch(std::vector<TDAValue>& row) {
    // Keeps fetching until a row is buffered or the server has reported the end; after a failed
    // execute the cursor id is 0 and Fetch reports the end.
    while (FCursor.Rows.empty()) {
        if (!FMoreRows || FCursorId == 0) return false;
        FetchMore();
    }
    // Rows leave the buffer by move, so each is returned once.
    row = std::move(FCursor.Rows.front());
    FCursor.Rows.pop_front();
    return true;
}

}  // namespace ora
