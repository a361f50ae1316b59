// The Oracle kind's DBHelper: registered under its composed class name;
// the kind-specific behaviour grows here.
#pragma once

#include "engine/UDBHelper.h"

class TOracleDBHelper : public TDBHelper {
public:
    BM_CLASS_NAME(TOracleDBHelper)
};
