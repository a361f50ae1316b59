// Statements and cursors over an SQLite database for the test providers of
// the data access layer: named parameters bound as texts, values read back
// as texts. Field names can be upper-cased (as a dictionary returns them)
// and INTEGER columns typed as integers.
#pragma once

#include "dal/UDAProvider.h"

#include <functional>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace bmtest {

std::runtime_error SqliteError(sqlite3* db, const std::string& what);

struct TSqliteCursorStyle {
    bool UpperNames = false;
    bool IntegerColumns = false;  // declared INTEGER columns as ftInteger
};

class SqliteTestCursor : public TDACursor {
public:
    // `owns`: the cursor finalizes the statement when it goes.
    SqliteTestCursor(sqlite3* db, sqlite3_stmt* st, bool hasRow, bool owns, TSqliteCursorStyle style = {});
    ~SqliteTestCursor() override;
    const std::vector<TDAFieldDef>& Fields() const override { return FDefs; }
    bool Fetch(std::vector<TDAValue>& row) override;

private:
    sqlite3* FDb;
    sqlite3_stmt* FSt;
    bool FHasRow;
    bool FOwns;
    std::vector<TDAFieldDef> FDefs;
};

class SqliteTestStatement : public TDAStatement {
public:
    // The hooks see every prepared text and every bound parameter.
    std::function<void(const std::string& sql)> OnPrepare;
    std::function<void(const TDAParam& param)> OnBind;

    SqliteTestStatement(sqlite3* db, TSqliteCursorStyle style = {}) : FDb(db), FStyle(style) {}
    ~SqliteTestStatement() override;
    void Prepare(const std::string& sql, const std::vector<std::string>& paramNames) override;
    std::unique_ptr<TDACursor> Execute(const std::vector<TDAParam>& params, int fetchSize,
                                       int64_t& rowsAffected) override;

private:
    sqlite3* FDb;
    TSqliteCursorStyle FStyle;
    sqlite3_stmt* FSt = nullptr;
};

}  // namespace bmtest
