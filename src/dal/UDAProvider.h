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
