// The provider "DBF": a folder of DBF files as an SQL database. Every ".dbf"
// file of the folder is a table (its name without the extension); SELECT and
// the other data statements run in an in-memory SQLite database over virtual
// tables, while CREATE/DROP TABLE, CREATE/DROP INDEX, PACK, ZAP, REINDEX and
// ALTER TABLE are the engine's own statements. Transactions are the tables'
// undo journals. A failing connect leaves the connection closed; one table
// that cannot be read never makes the connect fail.
#pragma once

#include "dal/UCRVirtualConnection.h"
#include "dal/UDAProvider.h"
#include "dal/UDBFData.h"
#include "dal/UDBFStatementParser.h"

#include <memory>
#include <string>
#include <vector>

struct TDBFConnectOptions {
    std::string Database;
    bool Direct = false;
    TDBFFormat DBFFormat = dfAuto;
    TDBFCodePage CodePage = dpDefault;
    TDBFConnectMode ConnectMode = cmShared;
    // ikNative: conditions are checked record by record. ikLocal: the first
    // condition on a text or number column is answered from an in-memory
    // index of that column (UVirtualDBFIndex), built when first used; it
    // holds that column of every record of the table in memory, by design,
    // for as long as the connection keeps the table and the table does not
    // change.
    TDBFIndexKind IndexOnReading = ikNative;
    bool UseUnicode = false;
    // IndexFiles: NDX and NTX files of the folder (names separated by ";"
    // or ",") read with every table whose fields their keys name, besides
    // those named after their table.
    std::vector<std::string> IndexFiles;
};

// Option values are accepted with or without their prefix ("dfdBaseIII",
// "dBaseIII"), in any letter case; the spaced names ("DBF Format", "Code
// Page", "Connect Mode", "Index On Reading") as well. A value that is none of
// the enumeration raises "Invalid value \"%s\" of the option %s".
TDBFConnectOptions ReadDBFConnectOptions(const TDAConnectSettings& settings);
TDBFFormat ParseDBFFormatOption(const std::string& text);
TDBFCodePage ParseDBFCodePageOption(const std::string& text);
TDBFConnectMode ParseDBFConnectModeOption(const std::string& text);
TDBFIndexKind ParseDBFIndexKindOption(const std::string& text);
std::string DBFCodePageName(TDBFCodePage cp);

class TDBFDatabase {
public:
    explicit TDBFDatabase(std::string path) : FPath(std::move(path)) {}
    const std::string& Path() const { return FPath; }
    // Every file of the folder whose lower-cased extension is ".dbf", sorted.
    std::vector<std::string> GetTableNames() const;

private:
    std::string FPath;
};

class TDBFDirectConnector {
public:
    explicit TDBFDirectConnector(TDBFConnectOptions options);
    ~TDBFDirectConnector();

    // Raises "\"%s\" is not a valid path" for a missing folder; a table file
    // that cannot be read makes the whole connect fail with its error.
    void Connect();
    void Disconnect();

    const TDBFConnectOptions& Options() const { return FOptions; }
    TCRVirtualConnection& Virtual() { return FVirtual; }
    TDBFData* FindTable(const std::string& name) const;
    // Registered tables in order: (name, data).
    std::vector<std::pair<std::string, TDBFData*>> Tables() const;

    // Runs an engine statement (its action is not taNone): the table is
    // taken out of the SQL engine, changed on disk and registered again (also
    // when the operation failed, which leaves its files as they were).
    void ExecuteEngineStatement(const TDBFStatement& statement);
    // Shared mode: tables read their files afresh before the next query.
    void RefreshTables();
    // A number for a newly prepared statement, and the statement that runs
    // now, told to every table (writes warn once per statement).
    uint64_t NewStatementNumber() { return ++FLastStatement; }
    void BeginStatement(uint64_t statement);

    void StartTransaction();
    void Commit();
    void Rollback();

private:
    void RegisterTable(const std::string& name, const std::string& fileName, TDBFFormat format);
    // Creates the virtual table of a registered table (a declaration the SQL
    // engine refuses leaves a table that cannot be read).
    void Declare(const std::string& name);

    TDBFConnectOptions FOptions;
    TDBFDatabase FDatabase;
    TCRVirtualConnection FVirtual;
    uint64_t FLastStatement = 0;
};

class TDBFConnection : public TDAConnectionImpl {
public:
    void Open(const TDAConnectSettings& settings) override;
    void Close() override;
    std::string ServerVersion() const override { return "Direct access"; }
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    std::unique_ptr<TDAStatement> CreateStatement() override;
    std::unique_ptr<TDACursor> GetMetaData(const std::string& kind,
                                           const std::map<std::string, std::string>& restrictions) override;

    TDBFDirectConnector* Connector() const { return FConnector.get(); }

private:
    TDBFDirectConnector& Require() const;
    std::unique_ptr<TDBFDirectConnector> FConnector;
};

// Registers the provider "DBF" with the data access layer (idempotent).
void RegisterDBFProvider();
