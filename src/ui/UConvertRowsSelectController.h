// The rows and error budget of the summary page: "All" or "Part" rows (the
// rows and skip boxes show only for "Part"), the errors to allow, and the log
// file, which is proposed as today's file in the program's folder and checked
// by writing it anew whenever it changes.
#pragma once

#include "ui/UDataConvertController.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TConvertRowsSelectOptions;
class TConvertMiscOptions;

class TConvertRowsSelectController : public TDataConvertController {
public:
    TConvertRowsSelectController(TWizardDlg* page, TConvertRowsSelectOptions* options);
    const char* ClassName() const override { return "TConvertRowsSelectController"; }
    void SaveToOptions() override;
    void LoadFromOptions() override;

private:
    void ApplyVisibility();
    TConvertRowsSelectOptions* FOptions;
    QComboBox* FRows;
    QSpinBox* FConvertRows;
    QSpinBox* FSkipRows;
    QLabel* FSkipLabel;
};

class TConvertMiscController : public TDataConvertController {
public:
    TConvertMiscController(TWizardDlg* page, TConvertMiscOptions* options);
    const char* ClassName() const override { return "TConvertMiscController"; }
    void SaveToOptions() override;
    void LoadFromOptions() override;

private:
    void CheckLogFile();
    TWizardDlg* FPage;
    TConvertMiscOptions* FOptions;
    QSpinBox* FErrors;
    QLineEdit* FLogFile;
};
