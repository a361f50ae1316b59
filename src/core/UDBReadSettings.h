// The fetch size readers use: the read-buffer setting, with values of 0 or
// less and above 65535 replaced by 50.
#pragma once

int ReaderFetchSize();
int NormalizeFetchSize(long long readBuffer);
