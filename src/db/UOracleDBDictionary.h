// The Oracle kind's DBDictionary: registered under its composed class name;
// the kind-specific behaviour grows here.
#pragma once

#include "db/UDBDictionary.h"

class TOracleDBDictionary : public TDBDictionary {
public:
    BM_CLASS_NAME(TOracleDBDictionary)
};
