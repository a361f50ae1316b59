// The fields shared by the database readers: what to read (source type,
// statement, table), the row count of the open result and its column names.
// Invariant: FieldNames is filled once per open result and emptied by Close.
#pragma once

#include "db/UDataReader.h"

#include <string>
#include <vector>

class TUniConnection;

class TDBReader : public TDataReader {
public:
    BM_CLASS_NAME(TDBReader)

    std::string SourceType;  // "Table" or "Query"
    std::string SQL;
    std::string SchemaName;
    std::string TableName;
    int RecordCount = 0;  // -1 when counting failed
    std::vector<std::string> FieldNames;
    TUniConnection* Connection = nullptr;  // not owned

    int GetRecordCount() override { return RecordCount; }
    int GetFieldCount() override { return static_cast<int>(FieldNames.size()); }
    std::string GetSourceDesc() override;
    // <documents>/Brindlemoor/<table in lower case>_bad.csv; the folder is
    // created when missing, a failure to do so is left to the writer of the file.
    std::string GetBadFileName() override;

    virtual void SetFetchRows(int n) = 0;
    virtual int GetFetchRows() = 0;
    virtual void SetConnection(TUniConnection* connection) = 0;
};
