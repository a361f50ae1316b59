// Codebase tables: FoxPro 2 rules, but records carry no deletion-flag byte
// (fields start at byte 0) and a memo reference always holds its block
// number, "0" meaning no memo.
#pragma once

#include "dbf/UDBFFoxPro.h"

class TDBFCodebase : public TDBFFoxPro {
public:
    TDBFCodebase(const std::string& database, const std::string& tableName, TDBFCodePage codePage = dpDefault,
                 TDBFConnectMode connectMode = cmShared, TDBFIndexKind indexOnReading = ikNative);

    void WriteMemoReference(int fieldNo, int64_t blockNo, int64_t size) override;

protected:
    bool DecodeNull(int fieldNo) override;
};
