// The contract between the data access layer and a database provider, and
// the registry of providers by name ("DBF", "Oracle"). A provider connection
// runs statements with named parameters and hands back forward-only cursors.
#pragma once

#include "dal/UDAValue.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct TDAParam {
    std::string Name;  // without the colon
    TFieldType DataType = TFieldType::ftUnknown;
    TDAValue Value;
};

// Settings of a connection as the provider receives them.
struct TDAConnectSettings {
    std::string Server;
    int Port = 0;
    std::string Database;
    std::string Username;
    std::string Password;
    // Provider-specific options by name (names compare case-insensitively).
    std::function<std::string(const std::string& name, const std::string& def)> Option;
};

// Outcome of an array execution: one count per row and the rows that failed.
struct TDABatchError {
    int64_t Row = 0;  // 0-based row of the array
    int Code = 0;     // the database's error number, 0 when unknown
    std::string Message;
};

struct TDAArrayResult {
    int64_t RowsAffected = 0;
    std::vector<int64_t> RowCounts;  // per row; 0 for failed rows
    std::vector<TDABatchError> Errors;
};

class TDACursor {
public:
    virtual ~TDACursor() = default;
    virtual const std::vector<TDAFieldDef>& Fields() const = 0;
    // Fills the next row; false at the end of the data.
    virtual bool Fetch(std::vector<TDAValue>& row) = 0;
};

class TDAStatement {
public:
    virtual ~TDAStatement() = default;
    // sql holds ":name" parameter markers; params lists the distinct names in
    // order of first appearance.
    virtual void Prepare(const std::string& sql, const std::vector<std::string>& paramNames) = 0;
    // Runs the prepared statement. Returns a cursor when the statement
    // produces rows, else null with rowsAffected set.
    virtual std::unique_ptr<TDACursor> Execute(const std::vector<TDAParam>& params, int fetchSize,
                                               int64_t& rowsAffected) = 0;
    // Runs the prepared statement once per row: rows[i][j] is the value of
    // params[j] (whose own Value is ignored) in row i. Failed rows are listed
    // in result.Errors and do not stop the others. Providers that can send
    // all rows in one round trip override this; the default executes row by
    // row.
    virtual void ExecuteArray(const std::vector<TDAParam>& params, const std::vector<std::vector<TDAValue>>& rows,
                              TDAArrayResult& result);
    // Runs the rows in order and stops at the first row that fails: the rows
    // before it took effect, the rows after it were not executed. That row is
    // the only entry of result.Errors; RowCounts has one entry per row that
    // took effect. Errors that are not a row's (a lost connection) raise.
    // The default executes row by row.
    virtual void ExecuteArrayUntilError(const std::vector<TDAParam>& params,
                                        const std::vector<std::vector<TDAValue>>& rows, TDAArrayResult& result);
};

class TDAConnectionImpl {
public:
    virtual ~TDAConnectionImpl() = default;
    virtual void Open(const TDAConnectSettings& settings) = 0;
    virtual void Close() = 0;
    virtual std::string ServerVersion() const = 0;
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual std::unique_ptr<TDAStatement> CreateStatement() = 0;
    // Catalogue rows of one kind ("Tables", "Columns", "Indexes",
    // "IndexColumns", ...), filtered by the restrictions given.
    virtual std::unique_ptr<TDACursor> GetMetaData(const std::string& kind,
                                                   const std::map<std::string, std::string>& restrictions) = 0;
    // A cheap round trip proving the connection is alive.
    virtual bool Ping() { return true; }
};

using TDAProviderFactory = std::function<std::unique_ptr<TDAConnectionImpl>()>;

void RegisterDAProvider(const std::string& name, TDAProviderFactory factory);
bool IsDAProviderRegistered(const std::string& name);
// Raises "Provider \"" + name + "\" is not registered" for unknown names.
std::unique_ptr<TDAConnectionImpl> CreateDAConnection(const std::string& name);

// A cursor over rows held in memory (metadata results, small answers).
class TDAMemoryCursor : public TDACursor {
public:
    TDAMemoryCursor(std::vector<TDAFieldDef> fields, std::vector<std::vector<TDAValue>> rows)
        : FFields(std::move(fields)), FRows(std::move(rows)) {}
    const std::vector<TDAFieldDef>& Fields() const override { return FFields; }
    bool Fetch(std::vector<TDAValue>& row) override {
        if (FPos >= FRows.size()) return false;
        row = std::move(FRows[FPos++]);
        return true;
    }

private:
    std::vector<TDAFieldDef> FFields;
    std::vector<std::vector<TDAValue>> FRows;
    size_t FPos = 0;
};
