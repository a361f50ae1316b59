/*
 * Adapts the FoxPro 2 table rules to Codebase tables. Records have no deletion flag, so fields
 * start at byte 0. A memo reference is always written as a block number. A text memo counts as
 * null when that number is zero or less.
 */
#include "dbf/UDBFCodebase.h"

#include <cstring>
#include <stdexcept>

TDBFCodebase::TDBFCodebase(const std::string& database, const std::string& tableName, TDBFCodePage codePage,
                           TDBFConnectMode connectMode, TDBFIndexKind indexOnReading)
    : TDBFFoxPro(database, tableName, codePage, connectMode, indexOnReading) {
    FDBFFormat = dfCodebase;
    // Prepare then places the first field at offset 0, and SetRecordDeleted refuses to run.
    FHasDeletedFlag = false;
}

void TDBFCodebase::WriteMemoReference(int i, int64_t blockNo, int64_t) {
    char* p = FieldPtr(i);
    const size_t len = size_t(FLengths[i]);
    std::memset(p, ' ', len);
    // A zero or negative block is written as a right-aligned "0", never as blanks; for example, -1
    // in a 10-byte field gives nine blanks and "0".
    const std::string t = std::to_string(blockNo < 0 ? 0 : blockNo);
    if (t.size() > len) throw std::runtime_error("Memo block number " + t + " does not fit into the field");
    std::memcpy(p + len - t.size(), t.data(), t.size());
}

bool TDBFCodebase::DecodeNull(int i) {
    // Only 'M' fields are decided by their block number here; every other type keeps the FoxPro
    // null rules.
    if (FTypes[i] == 'M') return TextMemoBlock(i) <= 0;
    return TDBFFoxPro::DecodeNull(i);
}
