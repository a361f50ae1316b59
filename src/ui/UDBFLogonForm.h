// The DBF kind's DBLogonForm: registered under its composed class name;
// the kind-specific behaviour grows here.
#pragma once

#include "ui/UDBLogonForm.h"

class TDBFLogonForm : public TDBLogonForm {
public:
    BM_CLASS_NAME(TDBFLogonForm)
};
