// HiPer-SIx tables: dBase III records whose memo references are binary
// (word 1, value length, block number) and point into a ".SMT" memo file.
#pragma once

#include "dbf/UDBFDBase.h"

class TDBFHiPerSix : public TDBFDBase {
public:
    TDBFHiPerSix(const std::string& database, const std::string& tableName, TDBFCodePage codePage = dpDefault,
                 TDBFConnectMode connectMode = cmShared, TDBFIndexKind indexOnReading = ikNative);

    void WriteMemoReference(int fieldNo, int64_t blockNo, int64_t size) override;
    std::string GetMemoExt() const override { return ".SMT"; }

protected:
    bool DecodeNull(int fieldNo) override;
    void GetMemoRef(int fieldNo, int64_t& block, int64_t& len) const override;
    void CheckFieldLength(int fieldNo) override;
    std::unique_ptr<TDBFMemoFile> CreateMemo(const std::string& fileName, TDBFOpenMode mode) const override;
};
