// The DBF kind's DBLogonOption: registered under its composed class name;
// the kind-specific behaviour grows here.
#pragma once

#include "db/UDBLogonOption.h"

class TDBFDBLogonOption : public TDBLogonOption {
public:
    BM_CLASS_NAME(TDBFDBLogonOption)
};
