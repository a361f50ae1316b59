/*
 * Holds grid text as rows of cells sized to the column count, with a check flag per row that the
 * view shows only in CheckColumn. Changing the column count, the row count or clearing resets the
 * model, AddRow inserts one row, and the single-cell setters emit dataChanged. Edits from the view
 * go through setData, which also calls OnEdited; the programmatic setters do not call it.
 * TGridChoiceDelegate reads the model's choice lists to pick between a combo box and the default
 * editor.
 */
#include "ui/UGridModel.h"

#include <QComboBox>

TGridModel::TGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void TGridModel::SetHeaders(const QStringList& headers) {
    // SetColumnCount wipes the headers, so the new headers are stored after it. The header signal
    // is emitted only when there is at least one column.
    SetColumnCount(static_cast<int>(headers.size()));
    FHeaders = headers;
    if (FColumns > 0) emit headerDataChanged(Qt::Horizontal, 0, FColumns - 1);
}

void TGridModel::SetColumnCount(int count) {
    beginResetModel();
    FColumns = count;
    FHeaders = QStringList();
    // Existing rows are padded or cut to the new count, so every row keeps exactly count cells.
    // Editability goes back to off for every column, while choices are kept.
    for (TRow& r : FRows) r.Cells.resize(static_cast<size_t>(count));
    FEditable.assign(static_cast<size_t>(count), false);
    endResetModel();
}

void TGridModel::Clear() {
    beginResetModel();
    FRows.clear();
    endResetModel();
}

void TGridModel::SetRowCount(int rows) {
    beginResetModel();
    // Added rows get empty cells and start checked. Surplus rows are dropped from the end.
    FRows.resize(static_cast<size_t>(rows));
    for (TRow& r : FRows) r.Cells.resize(static_cast<size_t>(FColumns));
    endResetModel();
}

int TGridModel::AddRow(const QStringList& cells, bool checked) {
    const int row = static_cast<int>(FRows.size());
    beginInsertRows({}, row, row);
    TRow r;
    r.Cells.resize(static_cast<size_t>(FColumns));
    // Texts beyond the column count are ignored, and missing ones stay empty. Example: with three
    // columns, cells {"a"} give "a", "", "".
    for (int c = 0; c < FColumns && c < cells.size(); ++c) r.Cells[static_cast<size_t>(c)] = cells[c];
    r.Checked = checked;
    FRows.push_back(std::move(r));
    endInsertRows();
    return row;
}

QString TGridModel::Cell(int row, int column) const {
    // An out-of-range position gives an empty string instead of failing.
    if (row < 0 || row >= rowCount() || column < 0 || column >= FColumns) return {};
    return FRows[static_cast<size_t>(row)].Cells[static_cast<size_t>(column)];
}

void TGridModel::SetCell(int row, int column, const QString& text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= FColumns) return;
    FRows[static_cast<size_t>(row)].Cells[static_cast<size_t>(column)] = text;
    emit dataChanged(index(row, column), index(row, column));
}

bool TGridModel::IsChecked(int row) const {
    return row >= 0 && row < rowCount() && FRows[static_cast<size_t>(row)].Checked;
}

void TGridModel::SetChecked(int row, bool checked) {
    if (row < 0 || row >= rowCount()) return;
    FRows[static_cast<size_t>(row)].Checked = checked;
    // The signal covers only the check column's cell. With no check column, the flag changes
    // without notifying the view.
    if (CheckColumn >= 0) emit dataChanged(index(row, CheckColumn), index(row, CheckColumn));
}

void TGridModel::SetAllChecked(bool checked) {
    for (TRow& r : FRows) r.Checked = checked;
    if (CheckColumn >= 0 && rowCount() > 0) emit dataChanged(index(0, CheckColumn), index(rowCount() - 1, CheckColumn));
}

void TGridModel::SetEditable(int column, bool editable) {
    if (column >= 0 && column < FColumns) FEditable[static_cast<size_t>(column)] = editable;
}

void TGridModel::SetChoices(int column, const QStringList& choices, bool strict) {
    // Choices are keyed by column index with no range check, so they can be set before the columns
    // exist.
    FChoices[column] = {choices, strict};
}

QStringList TGridModel::Choices(int column) const {
    auto it = FChoices.find(column);
    return it == FChoices.end() ? QStringList() : it->second.first;
}

bool TGridModel::IsStrict(int column) const {
    auto it = FChoices.find(column);
    return it != FChoices.end() && it->second.second;
}

QString TGridModel::Header(int column) const { return column >= 0 && column < FHeaders.size() ? FHeaders[column] : ""; }

int TGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FColumns; }

QVariant TGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const TRow& r = FRows[static_cast<size_t>(index.row())];
    // The check column shows only a check state and never text, even when its cell holds text.
    if (index.column() == CheckColumn) {
        if (role == Qt::CheckStateRole) return r.Checked ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) return r.Cells[static_cast<size_t>(index.column())];
    return {};
}

bool TGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid()) return false;
    TRow& r = FRows[static_cast<size_t>(index.row())];
    if (index.column() == CheckColumn && role == Qt::CheckStateRole) {
        // Only an exact Qt::Checked value counts as checked, so a partially checked value is
        // stored as unchecked.
        r.Checked = value.toInt() == Qt::Checked;
    } else if (role == Qt::EditRole) {
        r.Cells[static_cast<size_t>(index.column())] = value.toString();
    } else {
        return false;
    }
    emit dataChanged(index, index);
    // OnEdited runs only for edits made through setData, after the view has been notified.
    if (OnEdited) OnEdited(index.row(), index.column());
    return true;
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == CheckColumn) f |= Qt::ItemIsUserCheckable;
    else if (FEditable[static_cast<size_t>(index.column())]) f |= Qt::ItemIsEditable;
    return f;
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return Header(section);
    // Rows are numbered from 1 in the vertical header.
    return section + 1;
}

TGridChoiceDelegate::TGridChoiceDelegate(TGridModel* model, QObject* parent)
    : QStyledItemDelegate(parent), FModel(model) {}

QWidget* TGridChoiceDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    const QStringList choices = FModel->Choices(index.column());
    // A column with no choices that is not strict gets the default line editor.
    if (choices.isEmpty() && !FModel->IsStrict(index.column()))
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* box = new QComboBox(parent);
    box->setObjectName("cbbCell");
    box->setEditable(!FModel->IsStrict(index.column()));
    // A strict column gets a non-editable box whose first entry is empty. The user can clear the
    // cell but cannot type an unlisted value.
    if (FModel->IsStrict(index.column())) box->addItem("");
    box->addItems(choices);
    return box;
}

void TGridChoiceDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* box = qobject_cast<QComboBox*>(editor);
    if (!box) return QStyledItemDelegate::setEditorData(editor, index);
    const QString text = index.data(Qt::EditRole).toString();
    // Matching ignores letter case. An unlisted text is kept as typed text only in an editable
    // box; otherwise the box stays on its first entry.
    const int i = box->findText(text, Qt::MatchFixedString);
    if (i >= 0) box->setCurrentIndex(i);
    else if (box->isEditable()) box->setEditText(text);
}

void TGridChoiceDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* box = qobject_cast<QComboBox*>(editor);
    if (!box) return QStyledItemDelegate::setModelData(editor, model, index);
    // The box's current text is written back. For a strict box, that is a listed value or the
    // empty entry.
    model->setData(index, box->currentText(), Qt::EditRole);
}
