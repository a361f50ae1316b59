// The source page of the Query To Table wizard: the query editor, "Show
// Data", and a grid of up to ten rows of the query's result.
#pragma once

#include "ui/UWizardDlg.h"

class TGridModel;

class TOpenQueryDlg : public TWizardDlg {
public:
    explicit TOpenQueryDlg(QWidget* parent = nullptr);
    TGridModel* DataModel() const { return FData; }

private:
    TGridModel* FData = nullptr;
};
