// The destination page of the one-table wizards: schema, table (with the new
// table and refresh buttons), load type and update key, and the field
// mapping grid (include, source column, table field, date/number format,
// NULLIF text) with Select All and Select None.
#pragma once

#include "ui/UWizardDlg.h"

class TGridModel;

class TSetTableDlg : public TWizardDlg {
public:
    // The columns of the field grid.
    enum { clmInclude, clmFileData, clmFieldName, clmDataFormat, clmNullIf };

    explicit TSetTableDlg(QWidget* parent = nullptr);
    TGridModel* FieldModel() const { return FFields; }

private:
    TGridModel* FFields = nullptr;
};
