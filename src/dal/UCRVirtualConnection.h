// An SQLite in-memory database whose tables are virtual tables over row
// sources, through the module "LiteModule". Keeps the registry of tables
// (schema, name, row source); names compare as SQLite compares identifiers
// (case-insensitively). Statements run with named parameters and come back
// as forward-only cursors whose values are texts. A value its row source
// cannot read arrives as an unreadable value of its own row (with the
// reason), never as a failure of the statement, unless an expression or a
// condition took it.
#pragma once

#include "dal/UDAProvider.h"
#include "dal/UVirtualTable.h"
#include "platform/UHandle.h"

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCRVirtualConnection {
public:
    TCRVirtualConnection();
    ~TCRVirtualConnection();
    TCRVirtualConnection(const TCRVirtualConnection&) = delete;
    TCRVirtualConnection& operator=(const TCRVirtualConnection&) = delete;

    void Open();
    void Close();
    bool Active() const { return FDb != nullptr; }

    // Raises "Table name cannot be empty" and "Table %s already registered".
    void RegisterTable(const std::string& schema, const std::string& name, std::shared_ptr<TVirtualRowSource> source);
    void UnregisterTable(const std::string& schema, const std::string& name);
    TVirtualRowSource* FindTable(const std::string& name) const;
    struct TEntry {
        std::string Schema;
        std::string Name;
        std::shared_ptr<TVirtualRowSource> Source;
    };
    const std::vector<TEntry>& Tables() const { return FTables; }

    // Creates the virtual table of a registered table in the open database.
    void CreateVirtualTable(const TEntry& entry);

    std::unique_ptr<TDAStatement> CreateStatement();
    void ExecSQL(const std::string& sql);
    sqlite3* Handle() const { return FDb.get(); }

    // Values a row source could not read, handed to the SQL engine as markers
    // and recognised in result rows (see the statement cursor).
    uint64_t UnreadableHandedOut = 0;
    uint64_t UnreadableRecognized = 0;

private:
    TCHandle<sqlite3, sqlite3_close_v2> FDb;
    std::vector<TEntry> FTables;
};

// Field type and size of a result column from its declared column type such
// as "VARCHAR(10)"; ftUnknown for an expression.
TDAFieldDef SqliteColumnDef(sqlite3_stmt* st, int i);
