/*
 * Sets up a Clipper table: the dBase III record handling it inherits, marked with the Clipper
 * format tag, with its memo file opened as a TDBFClipperMemo.
 */
#include "dbf/UDBFClipper.h"

TDBFClipper::TDBFClipper(const std::string& database, const std::string& tableName, TDBFCodePage codePage,
                         TDBFConnectMode connectMode, TDBFIndexKind indexOnReading)
    : TDBFDBase(database, tableName, codePage, connectMode, indexOnReading) {
    FDBFFormat = dfClipper;
}

std::unique_ptr<TDBFMemoFile> TDBFClipper::CreateMemo(const std::string& fileName, TDBFOpenMode mode) const {
    return std::make_unique<TDBFClipperMemo>(fileName, mode);
}
