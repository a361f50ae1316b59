// The writers over a database: the destination table structure they write
// (not owned; it belongs to the destination options), the connection (not
// owned) and the statement builder of that structure (owned).
// Invariant: SqlCreator is always bound to TableStruct.
#pragma once

#include "db/UDataWriter.h"
#include "db/UTableStruct.h"

#include <memory>

class TUniConnection;
class TSqlCreator;

class TDBWriter : public TDataWriter {
public:
    BM_CLASS_NAME(TDBWriter)

    TDBWriter();
    ~TDBWriter() override;

    TDBTableStruct* TableStruct = nullptr;
    std::unique_ptr<TSqlCreator> SqlCreator;
    TUniConnection* Connection = nullptr;

    virtual void SetConnection(TUniConnection* connection) { Connection = connection; }
    void SetTableStruct(TDBTableStruct* tableStruct);
    std::string GetLoadType() const { return TableStruct ? TableStruct->LoadType : ""; }

    const std::vector<std::string>& GetFieldNames() override;
    bool NeedsSourceTableStruct() override { return false; }
    bool NeedsSourceSample() override;
    void ReadSourceSample(const TSampleRows& rows) override;
};
