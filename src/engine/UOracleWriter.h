// The Oracle kind's UniDBWriter: registered under its composed class name;
// the kind-specific behaviour grows here.
#pragma once

#include "engine/UUniDBWriter.h"

class TOracleWriter : public TUniDBWriter {
public:
    BM_CLASS_NAME(TOracleWriter)
};
