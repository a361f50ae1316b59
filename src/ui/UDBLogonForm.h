// Base of the logon dialogs; one class per database kind.
#pragma once

#include "core/UObject.h"

class TDBLogonForm : public TObject {
public:
    BM_CLASS_NAME(TDBLogonForm)
};
