// The item map page of the Tables To Tables wizard: one grid row per source
// table with its include check, its name (with a "..." button that shows the
// table's data), the destination table it goes to (an existing table of the
// destination schema or "To Be Created"), a "Fields" cell that opens the
// field mapping of the pair, and the hidden Result and Rows columns; Select
// All and Select None under the grid.
// Invariant: the grid is a view over one TGridModel whose rows are the page's
// rows, so a folder of thousands of tables costs no widgets per row; the
// buttons of the grid are drawn by its delegate and answer clicks through the
// page's callbacks (row), never by running anything themselves.
#pragma once

#include "ui/UGridModel.h"
#include "ui/UWizardDlg.h"

#include <functional>

class QTableView;

class TItemMapDlg : public TWizardDlg {
public:
    enum { clmInclude, clmSourceTable, clmDestTable, clmFields, clmResult, clmRows };

    explicit TItemMapDlg(QWidget* parent = nullptr);
    TGridModel* TableModel() const { return FTables; }
    QTableView* Grid() const { return FGrid; }

    // The "..." button of the source name, a click on the "Fields" cell,
    // the "..." button of the Rows column.
    std::function<void(int row)> OnSourceButton;
    std::function<void(int row)> OnFieldsClick;
    std::function<void(int row)> OnRowsButton;

private:
    TGridModel* FTables = nullptr;
    QTableView* FGrid = nullptr;
};

// Draws the "..." buttons and the Fields picture, and turns clicks on them
// (and Space on a focused Fields cell) into the page's callbacks; the
// destination column edits through the drop-down of the choice delegate.
class TItemMapGridDelegate : public TGridChoiceDelegate {
public:
    TItemMapGridDelegate(TItemMapDlg* page, TGridModel* model);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // The place of the "..." button inside a cell.
    static QRect ButtonRect(const QRect& cell);

private:
    TItemMapDlg* FPage;
};
