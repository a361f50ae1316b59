// Base of the per-kind SQL dialect helpers.
#pragma once

#include "app/UObject.h"

class TDBHelper : public TObject {
public:
    BM_CLASS_NAME(TDBHelper)
};
