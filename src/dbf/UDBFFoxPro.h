// FoxPro 2 tables: dBase III records with a ".FPT" memo file (big-endian
// block headers), the memo marker in the header flags, a ".CDX" structural
// index, and float (F) and general (G) fields.
#pragma once

#include "dbf/UDBFDBase.h"

class TDBFFoxPro : public TDBFDBase {
public:
    TDBFFoxPro(const std::string& database, const std::string& tableName, TDBFCodePage codePage = dpDefault,
               TDBFConnectMode connectMode = cmShared, TDBFIndexKind indexOnReading = ikNative);

    bool IsFieldTypeAllowed(char letter) const override;
    void SetMemoFlag(bool hasMemo) override;
    std::string GetMemoExt() const override { return ".FPT"; }
    std::string GetIndexExt() const override { return ".CDX"; }

protected:
    std::unique_ptr<TDBFMemoFile> CreateMemo(const std::string& fileName, TDBFOpenMode mode) const override;
};
