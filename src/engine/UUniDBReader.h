// The generic reader of both database kinds.
#pragma once

#include "engine/UDBReader.h"

class TUniDBReader : public TDBReader {
public:
    BM_CLASS_NAME(TUniDBReader)
};
