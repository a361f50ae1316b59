// The result grid of the SQL window over a TSqlResultModel. The vertical
// header is the indicator column with the record numbers (at least 30
// pixels wide, growing with the numbers drawn). What the grid copies follows
// how the user last selected: a click on a column title selects the column
// (drawn blue), a click on a record number the record, a click on the
// top-left corner everything (all columns blue), entering a cell the cell.
// Copying a column or everything reads the rest of the result first.
// The result is read only: Paste is present but disabled.
#pragma once

#include <QTableView>

#include <functional>

class QAction;
class TSqlResultModel;

class TPanDBGrid : public QTableView {
public:
    enum TSelectMode { smCell, smRow, smColumn, smAll };
    static constexpr int MinIndicatorWidth = 30;
    static constexpr int MaxColumnWidth = 200;

    TPanDBGrid(TSqlResultModel* model, QWidget* parent = nullptr);

    TSelectMode SelectMode() const { return FMode; }
    int SelectedColumn() const { return FColumn; }
    // The text Copy puts on the clipboard; empty when the result has no records.
    QString CopyText();
    void Copy();
    void ChooseFont();
    // Fits the columns to their contents, none wider than MaxColumnWidth.
    void LimitColumnWidths();
    QAction* CopyAction() const { return FCopy; }
    QAction* PasteAction() const { return FPaste; }
    // A click on a cell of a memo, long-text or binary column.
    std::function<void(int row, int column)> OnLongValueClicked;

    void selectAll() override;

protected:
    // Ctrl+C copies as the selection mode says.
    void keyPressEvent(QKeyEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void SetMode(TSelectMode mode, int column = -1);

    TSqlResultModel* FModel;
    TSelectMode FMode = smCell;
    int FColumn = -1;
    QAction* FCopy = nullptr;
    QAction* FPaste = nullptr;
};
