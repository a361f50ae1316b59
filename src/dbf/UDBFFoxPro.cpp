/*
 * Adapts the dBase table class to FoxPro 2: it sets that format on construction, also admits F and
 * G fields under it, and creates TDBFFoxProMemo objects for memo files.
 */
#include "dbf/UDBFFoxPro.h"

TDBFFoxPro::TDBFFoxPro(const std::string& database, const std::string& tableName, TDBFCodePage codePage,
                       TDBFConnectMode connectMode, TDBFIndexKind indexOnReading)
    : TDBFDBase(database, tableName, codePage, connectMode, indexOnReading) {
    FDBFFormat = dfFoxPro2;
}

bool TDBFFoxPro::IsFieldTypeAllowed(char c) const {
    // FoxPro 2.x writes F and G fields itself.
    return TDBFDBase::IsFieldTypeAllowed(c) || (FDBFFormat == dfFoxPro2 && (c == 'F' || c == 'G'));
}

void TDBFFoxPro::SetMemoFlag(bool hasMemo) {
    // Only the 0x02 bit changes; clearing with the mask 0xFD keeps every other flag bit.
    if (hasMemo) HeaderFlags() |= 0x02;
    else HeaderFlags() &= 0xFD;
}

std::unique_ptr<TDBFMemoFile> TDBFFoxPro::CreateMemo(const std::string& fileName, TDBFOpenMode mode) const {
    return std::make_unique<TDBFFoxProMemo>(fileName, mode);
}
