// The writer of Oracle destinations: the generic writer plus the refusal of
// tables with BFILE columns, which cannot be written through parameters;
// its rows may be sent in arrays.
#pragma once

#include "db/UUniDBWriter.h"

class TOracleWriter : public TUniDBWriter {
public:
    BM_CLASS_NAME(TOracleWriter)
    void CheckTargetTable() override;
    bool CanDeferRows() override { return true; }
};
