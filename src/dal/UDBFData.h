// One DBF table as a row source of the SQL engine. A table data object owns
// one table object; every scan of the table (several may be open at once in a
// join) keeps its own record number and reloads that record into the table's
// buffer when another scan or a write has moved it. Values leave exactly as
// the engine decodes them: whole numbers as integers, decimals of up to 15
// significant digits as doubles, longer decimals as their exact text.
//
// A filter is checked permissively: a record is skipped only when a condition
// certainly fails under the SQL engine's own comparison rules, so the engine,
// which checks every condition again, never loses a row to the filter.
//
// Otherwise the first condition a tag of the table's index files answers
// (the structural MDX or CDX file, then NDX and NTX files; see
// UDBFTagCandidates) picks the records a scan reads, and the SQL engine is
// told which conditions those tags answer, for its cost estimates.
//
// With IndexOnReading=ikLocal the first condition on a text or number column
// is answered from an in-memory index of that column (TVirtualDBFIndex),
// which holds the column of every record in memory until the table changes.
//
// A table that cannot be read (unrecognised, damaged structure, a declaration
// the SQL engine refuses) still exists, with a stand-in column: every use
// raises "Table <file> cannot be read: " and the reason. Columns get names
// that are present and differ (as table creation names them), and what was
// read in spite of the format is logged once as a warning.
#pragma once

#include "dal/UVirtualTable.h"
#include "dbf/UDBFDBase.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The SQL type word of a description, without size ("VARCHAR", "NUMERIC", ...).
std::string VirtualSqlTypeWord(const TVirtualFieldDesc& d);
// The column's name as written in a declaration: square brackets around
// reserved words and names with other characters than letters, digits and
// underscore (double quotes when the name holds a closing bracket).
std::string VirtualColumnName(const std::string& name);

class TVirtualDBFIndex;
class TDBFIndexFile;

class TDBFData : public TVirtualRowSource, public std::enable_shared_from_this<TDBFData> {
public:
    // Recognises the format (dfAuto) and creates the table object; nothing is
    // read until Prepare.
    TDBFData(const std::string& database, const std::string& fileName, TDBFFormat format, TDBFCodePage codePage,
             TDBFConnectMode connectMode, TDBFIndexKind indexKind);
    ~TDBFData() override;

    // A table that cannot be read is still registered, so that its folder
    // connects: every use of it raises the reason (Broken()).
    void Prepare();
    const std::vector<TVirtualFieldDesc>& Fields();
    TDBFDBase& Table() {
        if (!FFile) throw std::runtime_error(FBroken);
        return *FFile;
    }
    TDBFFormat Format() const {
        if (!FFile) throw std::runtime_error(FBroken);
        return FFile->DBFFormat();
    }
    const std::string& Broken() const { return FBroken; }
    // The SQL engine refused the table's declaration: the table stays one
    // that cannot be read, for good.
    void MarkBroken(const std::string& reason) {
        FBroken = "Table " + FFileName + " cannot be read: " + reason;
        FBrokenForGood = true;
    }
    const std::string& FileName() const { return FFileName; }

    std::string Declaration() override;
    std::unique_ptr<TVirtualScan> Open(const std::vector<TVirtualCondition>& filter) override;
    int64_t Insert(const std::vector<TVirtualCell>& values) override;
    void Update(int64_t bookmark, const std::vector<TVirtualCell>& values) override;
    void Delete(int64_t bookmark) override;
    int64_t EstimatedRows() override;
    bool AnswersByIndex(int column, int operation) override;

    void StartTransaction();
    void CommitTransaction();
    void RollbackTransaction();
    // Shared mode: the next scan that starts with no other scan open reads
    // the file afresh (header, record count).
    void MarkStale() { FStale = true; }

    // NDX and NTX files the connection lists (file names of the folder);
    // those named after the table are taken without being listed.
    void SetListedIndexFiles(std::vector<std::string> names) {
        FListedIndexFiles = std::move(names);
        DropIndexes();
    }
    const std::vector<std::string>& ListedIndexFiles() const { return FListedIndexFiles; }
    // The statement that runs now (a number per prepared statement): the
    // first write of each statement into a table read with NDX or NTX files
    // warns that those files are not kept up to date.
    void SetStatement(uint64_t statement) { FStatement = statement; }
    // The table's index files (the structural one first, then NDX and NTX
    // files), opened for reading when first needed; one that cannot be read
    // is reported and left out.
    std::vector<std::unique_ptr<TDBFIndexFile>>& IndexFiles();
    // The NDX and NTX files the table is read with, joined with ", "
    // (empty when none); raises when the table cannot be read.
    std::string SingleTagIndexFileNames();

    // Bookkeeping of the record held in the table's buffer.
    int LoadedRecNo = -1;
    int OpenScans = 0;

private:
    void EnsureOpen();
    void LoadRecord(int64_t bookmark);
    std::vector<TVirtualValue> ValuesOf(const std::vector<TVirtualCell>& cells) const;

    std::string FDatabase;
    std::string FFileName;
    TDBFConnectMode FConnectMode;
    TDBFIndexKind FIndexKind;
    std::unique_ptr<TDBFDBase> FFile;
    std::vector<TVirtualFieldDesc> FFields;
    bool FPrepared = false;
    bool FStale = false;
    std::string FBroken;   // why the table cannot be read; empty when it can
    bool FWarned = false;  // the warnings about the table were logged
    bool FBrokenForGood = false;
    // IndexOnReading=ikLocal: one in-memory index per filtered column, built
    // on first use and dropped when the table changes or is read afresh.
    std::map<int, std::unique_ptr<TVirtualDBFIndex>> FLocalIndexes;
    // The table's index files (the structural one first), opened for
    // reading when first needed and dropped with the local indexes;
    // FIndexFilesOpened tells that the list is read.
    std::vector<std::unique_ptr<TDBFIndexFile>> FIndexFiles;
    bool FIndexFilesOpened = false;
    void DropIndexes();
    std::vector<std::string> FListedIndexFiles;
    uint64_t FStatement = 0;
    uint64_t FWarnedStatement = 0;  // the statement whose write warned
    bool FWarnedOnce = false;
    void WarnUnkeptIndexFiles();
};

// The cell a decoded value is handed to the SQL engine as; `scratch` holds
// the bytes the cell points into.
void DBFValueToCell(const TDBFValue& value, TVirtualCell& cell, std::string& scratch);
