// The DBF kind's logon form: the folder of DBF files, the DBF format, the
// code page for the tables' texts (empty: what each table declares), user
// name and password. The destination side's form proposes Visual FoxPro.
#pragma once

#include "ui/UDBLogonForm.h"

class TDBFLogonForm : public TDBLogonForm {
public:
    BM_CLASS_NAME(TDBFLogonForm)

    // The code pages offered in the list; any other number may be typed.
    static const char* const CodePages[];

protected:
    QWidget* CreateWidget() override;
    void InitForm() override;
    bool ValidateInput() override;
    void ShowOption(TDBLogonOption& option) override;
    void StoreOption(TDBLogonOption& option) override;
};
