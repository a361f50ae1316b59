// The source page of the set wizards: schema box, "Show Views", and the
// grid of the schema's tables, each with an "Include" check.
#pragma once

#include "ui/UWizardDlg.h"

class TGridModel;

class TSelectSourceDBSchemaDlg : public TWizardDlg {
public:
    explicit TSelectSourceDBSchemaDlg(QWidget* parent = nullptr);
    TGridModel* TableModel() const { return FTables; }

private:
    TGridModel* FTables = nullptr;
};

// The check list grid of table names (grdTableList) over a model with a
// check column 0 and the name in column 1.
class QTableView;
QTableView* NewCheckListGrid(QWidget* parent, const char* name, TGridModel* model, const QString& caption);
// The row of "Select All" (btnSelectAll) and "Select None" (btnSelectNone)
// beside a check list, stretched at its end.
class QHBoxLayout;
QHBoxLayout* NewSelectAllNoneRow(QWidget* parent);
