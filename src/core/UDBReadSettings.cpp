/*
 * Turns the configured read buffer into the fetch size readers use.
 */
#include "core/UDBReadSettings.h"

#include "core/UDBImportSettings.h"

int NormalizeFetchSize(long long readBuffer) {
    // For example, 0 or -1 gives 50, 70000 gives 50, and 1000 stays 1000.
    return (readBuffer <= 0 || readBuffer > 65535) ? 50 : static_cast<int>(readBuffer);
}

int ReaderFetchSize() { return NormalizeFetchSize(TDBImportSettings::Instance().ReadBuffer); }
