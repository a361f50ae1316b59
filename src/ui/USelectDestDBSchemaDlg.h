// The destination page of the Tables To Tables wizard: the schema, its
// existing tables (for information) and the import type.
#pragma once

#include "ui/UWizardDlg.h"

class TGridModel;

class TSelectDestDBSchemaDlg : public TWizardDlg {
public:
    explicit TSelectDestDBSchemaDlg(QWidget* parent = nullptr);
    TGridModel* TableModel() const { return FTables; }

private:
    TGridModel* FTables = nullptr;
};
