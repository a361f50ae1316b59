/*
 * Adapts the dBase table class to HiPer-SIx tables, whose memo fields hold a 10-byte binary
 * reference: a little-endian 16-bit marker 1, the 32-bit value length at offset 2 and the 32-bit
 * block number at offset 6. WriteMemoReference and GetMemoRef write and read that layout,
 * CheckFieldLength insists on the 10 bytes, and DecodeNull counts a memo field without the marker
 * as null.
 */
#include "dbf/UDBFHiPerSix.h"

#include <cstring>
#include <stdexcept>

TDBFHiPerSix::TDBFHiPerSix(const std::string& database, const std::string& tableName, TDBFCodePage codePage,
                           TDBFConnectMode connectMode, TDBFIndexKind indexOnReading)
    : TDBFDBase(database, tableName, codePage, connectMode, indexOnReading) {
    FDBFFormat = dfHiPerSix;
}

void TDBFHiPerSix::CheckFieldLength(int i) {
    if (FTypes[i] == 'M' && FLengths[i] != 10)
        throw std::runtime_error("Field \"" + FNames[i] + "\" of type \"M\" has a wrong size " +
                                 std::to_string(FLengths[i]) + ".\r\n\r\n" + FFileName);
    TDBFDBase::CheckFieldLength(i);
}

void TDBFHiPerSix::WriteMemoReference(int i, int64_t blockNo, int64_t size) {
    char* p = FieldPtr(i);
    // No block: ten spaces carry no marker, so reading the field back gives block 0, length 0 and
    // null.
    if (blockNo <= 0) {
        std::memset(p, ' ', 10);
        return;
    }
    p[0] = 1;
    p[1] = 0;
    DBFPutLE32(p + 2, uint32_t(size));
    DBFPutLE32(p + 6, uint32_t(blockNo));
}

void TDBFHiPerSix::GetMemoRef(int i, int64_t& block, int64_t& len) const {
    const char* p = FieldPtr(i);
    block = 0;
    len = 0;
    if (DBFGetLE16(p) != 1) return;
    len = DBFGetLE32(p + 2);
    block = DBFGetLE32(p + 6);
}

bool TDBFHiPerSix::DecodeNull(int i) {
    if (FTypes[i] == 'M') return DBFGetLE16(FieldPtr(i)) != 1;
    return TDBFDBase::DecodeNull(i);
}

std::unique_ptr<TDBFMemoFile> TDBFHiPerSix::CreateMemo(const std::string& fileName, TDBFOpenMode mode) const {
    return std::make_unique<TDBFHiPerSixMemo>(fileName, mode);
}
