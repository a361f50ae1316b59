// Base of the table creators; one class per database kind.
#pragma once

#include "app/UObject.h"

class TTableCreator : public TObject {
public:
    BM_CLASS_NAME(TTableCreator)
};
