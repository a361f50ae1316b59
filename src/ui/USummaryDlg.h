// The summary pages: the session's description, the rows to convert ("All"
// or "Part" with the rows and skip boxes), the error budget and the log file;
// TPreviewSummaryDlg adds a preview grid of the sample rows under the
// destination field names.
#pragma once

#include "ui/UWizardDlg.h"

class TConvertSession;
class TGridModel;

class TSummaryDlg : public TWizardDlg {
public:
    TSummaryDlg(const char* name, bool preview, QWidget* parent = nullptr);
    // Shows the session's description.
    virtual void Prepare(TConvertSession& session);
    TGridModel* PreviewModel() const { return FPreview; }

private:
    TGridModel* FPreview = nullptr;
};

class TSimpleSummaryDlg : public TSummaryDlg {
public:
    explicit TSimpleSummaryDlg(QWidget* parent = nullptr) : TSummaryDlg("SimpleSummaryDlg", false, parent) {}
};

class TPreviewSummaryDlg : public TSummaryDlg {
public:
    explicit TPreviewSummaryDlg(QWidget* parent = nullptr) : TSummaryDlg("PreviewSummaryDlg", true, parent) {}
};
