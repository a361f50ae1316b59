// The Oracle kind's TableCreator: registered under its composed class name;
// the kind-specific behaviour grows here.
#pragma once

#include "db/UTableCreator.h"

class TOracleTableCreator : public TTableCreator {
public:
    BM_CLASS_NAME(TOracleTableCreator)
};
