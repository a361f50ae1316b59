/*
 * Wraps SQLite prepared statements as the data access layer's statement and cursor for tests.
 * Prepare compiles the text, and Execute resets it, binds each named parameter as text and steps
 * once. When the statement has result columns, Execute returns a cursor that shares the statement
 * without owning it and already holds that first step. Such a cursor must therefore be read before
 * the next Prepare or the statement's destruction, since both finalize the shared handle.
 */
#include "support/SqliteTestStatement.h"

#include "platform/UText.h"

#include <sqlite3.h>

namespace bmtest {

std::runtime_error SqliteError(sqlite3* db, const std::string& what) {
    return std::runtime_error(what + "\r\n" + sqlite3_errmsg(db));
}

SqliteTestCursor::SqliteTestCursor(sqlite3* db, sqlite3_stmt* st, bool hasRow, bool owns, TSqliteCursorStyle style)
    : FDb(db), FSt(st), FHasRow(hasRow), FOwns(owns) {
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
        TDAFieldDef d;
        d.Name = sqlite3_column_name(st, i);
        if (style.UpperNames) d.Name = UpperText(d.Name);
        const char* decl = sqlite3_column_decltype(st, i);
        d.NativeType = decl ? decl : "";
        d.DataType = style.IntegerColumns && d.NativeType == "INTEGER" ? TFieldType::ftInteger : TFieldType::ftString;
        FDefs.push_back(d);
    }
}

SqliteTestCursor::~SqliteTestCursor() {
    if (FOwns) sqlite3_finalize(FSt);
}

// Returns the row the last step stopped on (Execute's or its own), then steps again so FHasRow
// says whether another waits; e.g. one result row: Execute sees SQLITE_ROW, the first Fetch fills
// it and steps to DONE, the second returns false.
bool SqliteTestCursor::Fetch(std::vector<TDAValue>& row) {
    if (!FHasRow) return false;
    row.clear();
    for (int i = 0; i < sqlite3_column_count(FSt); ++i) {
        if (sqlite3_column_type(FSt, i) == SQLITE_NULL) row.push_back(TDAValue::Null());
        else row.push_back(TDAValue::Of(reinterpret_cast<const char*>(sqlite3_column_text(FSt, i))));
    }
    const int rc = sqlite3_step(FSt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw SqliteError(FDb, "step");
    FHasRow = rc == SQLITE_ROW;
    return true;
}

SqliteTestStatement::~SqliteTestStatement() { sqlite3_finalize(FSt); }

void SqliteTestStatement::Prepare(const std::string& sql, const std::vector<std::string>&) {
    if (OnPrepare) OnPrepare(sql);
    // Finalizing a null handle does nothing, so the first Prepare needs no check.
    sqlite3_finalize(FSt);
    FSt = nullptr;
    if (sqlite3_prepare_v2(FDb, sql.c_str(), -1, &FSt, nullptr) != SQLITE_OK) throw SqliteError(FDb, sql);
}

std::unique_ptr<TDACursor> SqliteTestStatement::Execute(const std::vector<TDAParam>& params, int,
                                                        int64_t& rowsAffected) {
    // Resetting lets the statement run again; SQLite keeps earlier bindings, so a parameter
    // missing from this call keeps its old value.
    sqlite3_reset(FSt);
    for (const TDAParam& p : params) {
        if (OnBind) OnBind(p);
        const int idx = sqlite3_bind_parameter_index(FSt, (":" + p.Name).c_str());
        // A parameter whose ":name" the text lacks is skipped, after OnBind has still seen it.
        if (idx == 0) continue;
        if (p.Value.IsNull) sqlite3_bind_null(FSt, idx);
        else sqlite3_bind_text(FSt, idx, p.Value.Data.c_str(), static_cast<int>(p.Value.Data.size()), SQLITE_TRANSIENT);
    }
    const int rc = sqlite3_step(FSt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw SqliteError(FDb, sqlite3_sql(FSt));
    if (sqlite3_column_count(FSt) > 0)
        return std::make_unique<SqliteTestCursor>(FDb, FSt, rc == SQLITE_ROW, false, FStyle);
    // Only statements without result columns report affected rows.
    rowsAffected = sqlite3_changes(FDb);
    return nullptr;
}

}  // namespace bmtest
