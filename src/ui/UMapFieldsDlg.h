// The "Map Fields" dialog of the item map page: the field mapping of one
// table pair in a grid (include, source field, destination field, date
// format, and the hidden NULLIF column), Select All and Select None, OK and
// Cancel. The grid is filled and read by the field mapping controller that
// is bound to the dialog; the dialog itself only shows it.
#pragma once

#include <QDialog>

class TGridModel;
class QTableView;

class TMapFieldsDlg : public QDialog {
public:
    // The columns of the field grid, in the order the field mapping
    // controller writes them.
    enum { clmInclude, clmSourceField, clmDestField, clmDateFormat, clmNullIf };

    explicit TMapFieldsDlg(QWidget* parent = nullptr);
    TGridModel* FieldModel() const { return FFields; }
    QTableView* Grid() const { return FGrid; }
    // Shows the dialog modally: true after OK, false after Cancel.
    bool Execute();

protected:
    void showEvent(QShowEvent* e) override;

private:
    TGridModel* FFields = nullptr;
    QTableView* FGrid = nullptr;
};
