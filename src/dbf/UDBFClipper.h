// Clipper tables: the dBase III record rules with a memo file whose values
// carry an 8-byte block header with their length.
#pragma once

#include "dbf/UDBFDBase.h"

class TDBFClipper : public TDBFDBase {
public:
    TDBFClipper(const std::string& database, const std::string& tableName, TDBFCodePage codePage = dpDefault,
                TDBFConnectMode connectMode = cmShared, TDBFIndexKind indexOnReading = ikNative);

protected:
    std::unique_ptr<TDBFMemoFile> CreateMemo(const std::string& fileName, TDBFOpenMode mode) const override;
};
