// The DBF kind's DBHelper: registered under its composed class name;
// the kind-specific behaviour grows here.
#pragma once

#include "engine/UDBHelper.h"

class TDBFDBHelper : public TDBHelper {
public:
    BM_CLASS_NAME(TDBFDBHelper)
};
