// The generic writer, used for kinds without a writer of their own.
#pragma once

#include "engine/UDBWriter.h"

class TUniDBWriter : public TDBWriter {
public:
    BM_CLASS_NAME(TUniDBWriter)
};
