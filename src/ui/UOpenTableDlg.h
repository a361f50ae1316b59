// The source page of the Table To Table wizard: schema box, table box with
// "Show Views", and a grid of up to ten sample rows of the chosen table.
#pragma once

#include "ui/UWizardDlg.h"

class TGridModel;
class QTableView;

class TOpenTableDlg : public TWizardDlg {
public:
    explicit TOpenTableDlg(QWidget* parent = nullptr);
    TGridModel* DataModel() const { return FData; }

private:
    TGridModel* FData = nullptr;
};

// The read-only text grid of sample rows (grdData, grdPreview) over a model.
QTableView* NewTextGrid(QWidget* parent, const char* name, TGridModel* model);
// Widens each column of a grid of a few rows to its texts, at most 200 pixels.
void FitColumns(QTableView* grid);
