// The table model behind every text grid of the wizards (sample data,
// preview, table lists, field mapping): a header row and rows of texts, an
// optional check column, per-column choice lists shown by a drop-down
// delegate, and per-column editability. One model per grid; the view draws
// only the visible cells, so a grid of hundreds of columns costs no widgets.
// Invariants: every row has ColumnCount cells; check states exist only for
// the check column and are Qt::Checked or Qt::Unchecked.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>
#include <map>
#include <vector>

class TGridModel : public QAbstractTableModel {
public:
    explicit TGridModel(QObject* parent = nullptr);

    // The column that shows a check box (-1: none).
    int CheckColumn = -1;
    // Called after the user edited a cell or toggled a check (row, column).
    std::function<void(int row, int column)> OnEdited;

    void SetHeaders(const QStringList& headers);
    void SetColumnCount(int count);
    // Removes every row; the header stays.
    void Clear();
    void SetRowCount(int rows);
    int AddRow(const QStringList& cells, bool checked = true);
    QString Cell(int row, int column) const;
    void SetCell(int row, int column, const QString& text);
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    void SetAllChecked(bool checked);
    void SetEditable(int column, bool editable);
    // Choices of a drop-down column; `strict` columns take only a listed
    // value (or nothing).
    void SetChoices(int column, const QStringList& choices, bool strict);
    QStringList Choices(int column) const;
    bool IsStrict(int column) const;
    QString Header(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct TRow {
        std::vector<QString> Cells;
        bool Checked = true;
    };
    QStringList FHeaders;
    int FColumns = 0;
    std::vector<TRow> FRows;
    std::vector<bool> FEditable;
    std::map<int, std::pair<QStringList, bool>> FChoices;
};

// Edits the cells of columns with choices through a combo box.
class TGridChoiceDelegate : public QStyledItemDelegate {
public:
    TGridChoiceDelegate(TGridModel* model, QObject* parent = nullptr);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    TGridModel* FModel;
};
