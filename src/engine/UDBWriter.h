// The writers over a database: the destination table structure they write
// (not owned; it belongs to the destination options) and the connection
// (not owned).
#pragma once

#include "engine/UDataWriter.h"
#include "engine/UTableStruct.h"

class TUniConnection;

class TDBWriter : public TDataWriter {
public:
    BM_CLASS_NAME(TDBWriter)

    TDBTableStruct* TableStruct = nullptr;
    TUniConnection* Connection = nullptr;

    virtual void SetConnection(TUniConnection* connection) { Connection = connection; }
    void SetTableStruct(TDBTableStruct* tableStruct) { TableStruct = tableStruct; }
    std::string GetLoadType() const { return TableStruct ? TableStruct->LoadType : ""; }

    const std::vector<std::string>& GetFieldNames() override;
    bool NeedsSourceTableStruct() override { return false; }
    bool NeedsSourceSample() override;
    void ReadSourceSample(const TSampleRows& rows) override;
};
