// Base of the connection settings of one side; one class per database kind.
#pragma once

#include "app/UObject.h"

class TDBLogonOption : public TObject {
public:
    BM_CLASS_NAME(TDBLogonOption)
};
