// The writer registered for DBF destinations: the generic writer, which first
// touches the target table with a select unless the load type replaces it
// (a failure there is only logged).
#pragma once

#include "engine/UUniDBWriter.h"

class TDBFWriter : public TUniDBWriter {
public:
    BM_CLASS_NAME(TDBFWriter)
    void BeforePrepare() override;
};
