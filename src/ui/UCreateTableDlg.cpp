/*
 * Provides the create-table dialog: two TStructGridModel grids (columns and indexes) edited
 * through TStructGridDelegate, stacked with a read-only SQL view. The grid models keep every cell
 * as text, with check columns stored as "1" or "0". SetCreator must run before filling, since
 * names, default types, visible columns and the Indexes tab all come from the creator.
 * ShowFieldList or ShowDescription loads the form and FillTableInfo reads it back into a
 * TTableInfo. ValidateTable checks it, and the creator turns it into statements, both for View SQL
 * and for OK, which creates the table and closes only on success.
 */
#include "ui/UCreateTableDlg.h"

#include "core/UDebugLog.h"
#include "core/ULogger.h"
#include "db/UDBDictionary.h"
#include "db/UTableCreator.h"
#include "platform/UText.h"
#include "ui/UDBLogonForm.h"
#include "ui/USqlHighlighter.h"
#include "ui/USqlMessageForm.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <random>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
std::string Trim(const QString& s) { return TrimText(s.toStdString()); }

}  // namespace

// ---- TStructGridModel

TStructGridModel::TStructGridModel(const QStringList& headers, const std::vector<bool>& checkColumns, QObject* parent)
    : QAbstractTableModel(parent),
      FHeaders(headers),
      FCheck(checkColumns),
      FChoices(static_cast<size_t>(headers.size())),
      FChoicesEditable(static_cast<size_t>(headers.size()), false) {
    // A shorter check list is padded with false, so columns past its end are plain text; FNewRow
    // holds one empty cell per header as the template for InsertRow.
    FCheck.resize(static_cast<size_t>(headers.size()), false);
    for (int i = 0; i < headers.size(); ++i) FNewRow << QString();
}

// at() throws std::out_of_range for a column outside the headers.
void TStructGridModel::SetChoices(int column, const QStringList& choices, bool editable) {
    FChoices.at(static_cast<size_t>(column)) = choices;
    FChoicesEditable.at(static_cast<size_t>(column)) = editable;
}

QStringList TStructGridModel::Choices(int column) const { return FChoices.at(static_cast<size_t>(column)); }

bool TStructGridModel::ChoicesEditable(int column) const { return FChoicesEditable.at(static_cast<size_t>(column)); }

void TStructGridModel::SetNewRowText(int column, const QString& text) { FNewRow[column] = text; }

void TStructGridModel::Clear() {
    if (FRows.empty()) return;
    beginResetModel();
    FRows.clear();
    endResetModel();
}

// The inserted row is a copy of FNewRow, so new rows start with the defaults set through
// SetNewRowText.
void TStructGridModel::InsertRow(int position) {
    beginInsertRows({}, position, position);
    FRows.insert(FRows.begin() + position, FNewRow);
    endInsertRows();
}

void TStructGridModel::RemoveRow(int row) {
    beginRemoveRows({}, row, row);
    FRows.erase(FRows.begin() + row);
    endRemoveRows();
}

// Short lists are padded with empty cells to the header count, so every row can be indexed by any
// column.
int TStructGridModel::AddRow(const QStringList& texts) {
    const int row = rowCount();
    beginInsertRows({}, row, row);
    QStringList cells = texts;
    while (cells.size() < FHeaders.size()) cells << QString();
    FRows.push_back(cells);
    endInsertRows();
    return row;
}

QString TStructGridModel::Text(int row, int column) const { return FRows.at(static_cast<size_t>(row)).at(column); }

// dataChanged is emitted for the single cell so the view repaints it, including cells changed from
// OnChecked.
void TStructGridModel::SetText(int row, int column, const QString& text) {
    FRows.at(static_cast<size_t>(row))[column] = text;
    emit dataChanged(index(row, column), index(row, column));
}

// Only the exact text "1" counts as checked.
bool TStructGridModel::Checked(int row, int column) const { return Text(row, column) == "1"; }

void TStructGridModel::SetChecked(int row, int column, bool checked) { SetText(row, column, checked ? "1" : "0"); }

int TStructGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TStructGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FHeaders.size(); }

// Check columns answer only CheckStateRole, so they show a box with no text; other columns give
// the same text for display and edit.
QVariant TStructGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const QString& text = FRows[static_cast<size_t>(index.row())][index.column()];
    if (IsCheckColumn(index.column())) {
        if (role == Qt::CheckStateRole) return text == "1" ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) return text;
    return {};
}

// Check columns store the new state first and then call OnChecked, so the callback reads the
// updated value.
bool TStructGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || ReadOnly || index.row() >= rowCount()) return false;
    if (IsCheckColumn(index.column())) {
        if (role != Qt::CheckStateRole) return false;
        SetChecked(index.row(), index.column(), value.toInt() == Qt::Checked);
        if (OnChecked) OnChecked(index.row(), index.column());
        return true;
    }
    if (role != Qt::EditRole) return false;
    SetText(index.row(), index.column(), value.toString());
    return true;
}

// Read-only grids stay selectable but lose both the checkable and editable flags.
Qt::ItemFlags TStructGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (ReadOnly) return f;
    return f | (IsCheckColumn(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

// Row headers are 1-based row numbers.
QVariant TStructGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return section < FHeaders.size() ? FHeaders[section] : QVariant();
    return section + 1;
}

// ---- TStructGridDelegate

TStructGridDelegate::TStructGridDelegate(TStructGridModel* model, QObject* parent)
    : QStyledItemDelegate(parent), FModel(model) {}

// A combo box is used when the column has choices or accepts typed values; an editable column with
// no choices gets an empty editable combo.
QWidget* TStructGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    const QStringList choices = FModel->Choices(index.column());
    if (choices.isEmpty() && !FModel->ChoicesEditable(index.column()))
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* box = new QComboBox(parent);
    box->setObjectName("cbbCellEditor");
    box->setEditable(FModel->ChoicesEditable(index.column()));
    // A typed type is taken as typed: inline completion would turn "Date"
    // into the "DateTime" listed before it.
    if (box->isEditable()) box->setCompleter(nullptr);
    box->addItems(choices);
    box->setMaxVisibleItems(20);
    return box;
}

// MatchFixedString matches ignoring case. An unknown text gives index -1, which clears the
// selection, and an editable box then shows the text as it was.
void TStructGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* box = qobject_cast<QComboBox*>(editor);
    if (!box) return QStyledItemDelegate::setEditorData(editor, index);
    const QString text = index.data(Qt::EditRole).toString();
    const int i = box->findText(text, Qt::MatchFixedString);
    box->setCurrentIndex(i);
    if (box->isEditable()) box->setEditText(text);
}

// currentText is written back, which for an editable box is whatever was typed.
void TStructGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* box = qobject_cast<QComboBox*>(editor);
    if (!box) return QStyledItemDelegate::setModelData(editor, model, index);
    model->setData(index, box->currentText(), Qt::EditRole);
}

// ---- TCreateTableDlg

TCreateTableDlg::TCreateTableDlg(QWidget* parent) : QDialog(parent), FIndexSeed(std::random_device{}()) {
    // FIndexSeed is drawn once in the initializer, so every later build restarts the same
    // index-suffix sequence for this dialog.
    setObjectName("frmCreateTable");
    setWindowTitle("Create Table");
    FMessageForm = new TSqlMessageForm(this);

    auto* top = new QVBoxLayout(this);
    auto* stack = new QStackedLayout;
    // StackAll keeps both panels in the layout; which one shows is decided by show and hide in
    // ViewSql and ViewForm.
    stack->setStackingMode(QStackedLayout::StackAll);
    FDesignPanel = new QWidget(this);
    FDesignPanel->setObjectName("pnlDesign");
    FSqlPanel = new QWidget(this);
    FSqlPanel->setObjectName("pnlSql");
    stack->addWidget(FDesignPanel);
    stack->addWidget(FSqlPanel);
    top->addLayout(stack, 1);

    auto* design = new QVBoxLayout(FDesignPanel);
    design->setContentsMargins(0, 0, 0, 0);
    auto* head = new QGridLayout;
    FSchemaLabel = new QLabel("Schema", FDesignPanel);
    FSchemaLabel->setObjectName("lblSchema");
    FSchemaBox = new QComboBox(FDesignPanel);
    FSchemaBox->setObjectName("cbbSchema");
    FSchemaLabel->setBuddy(FSchemaBox);
    auto* nameLabel = new QLabel("Table Name", FDesignPanel);
    nameLabel->setObjectName("lblTableName");
    FTableName = new QLineEdit(FDesignPanel);
    FTableName->setObjectName("edtTableName");
    nameLabel->setBuddy(FTableName);
    head->addWidget(FSchemaLabel, 0, 0);
    head->addWidget(FSchemaBox, 0, 1);
    head->addWidget(nameLabel, 0, 2);
    head->addWidget(FTableName, 0, 3);
    head->setColumnStretch(1, 1);
    head->setColumnStretch(3, 2);
    design->addLayout(head);

    FPages = new QTabWidget(FDesignPanel);
    FPages->setObjectName("pcTable");
    design->addWidget(FPages, 1);
    auto makeGrid = [this](QWidget* page, const char* name, TStructGridModel* model) {
        auto* grid = new QTableView(page);
        grid->setObjectName(name);
        grid->setModel(model);
        grid->setItemDelegate(new TStructGridDelegate(model, grid));
        grid->setSelectionBehavior(QAbstractItemView::SelectItems);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                              QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
        grid->verticalHeader()->setDefaultSectionSize(22);
        grid->horizontalHeader()->setStretchLastSection(true);
        return grid;
    };
    // Buttons are appended to FEditButtons in call order, so the column insert and delete buttons
    // are entries 0 and 1 and the index ones 2 and 3, as the connections below rely on.
    auto makeButtons = [this](QWidget* page, QHBoxLayout* row, const char* insertName, const char* deleteName) {
        auto* buttons = new QVBoxLayout;
        for (auto [name, hint, text] :
             {std::tuple{insertName, "Insert Column", "+"}, std::tuple{deleteName, "Delete Column", "-"}}) {
            auto* b = new QToolButton(page);
            b->setObjectName(name);
            b->setText(text);
            b->setToolTip(hint);
            buttons->addWidget(b);
            FEditButtons.push_back(b);
        }
        buttons->addStretch(1);
        row->addLayout(buttons);
    };

    FColumnsPage = new QWidget;
    FColumnsPage->setObjectName("tsColumns");
    FColumns =
        new TStructGridModel({"Field Name", "Data Type", "Default ", "Not Null", "Primary Key", "Auto Increament"},
                             {false, false, false, true, true, true}, this);
    // New rows start unchecked in the three flag columns.
    for (int c : {clmNotNull, clmPrimaryKey, clmAutoIncrement}) FColumns->SetNewRowText(c, "0");
    // A cleared "Not Null" takes the row's key and auto-increment flags along.
    FColumns->OnChecked = [this](int row, int column) {
        if (column != clmNotNull || FColumns->Checked(row, clmNotNull)) return;
        FColumns->SetChecked(row, clmPrimaryKey, false);
        FColumns->SetChecked(row, clmAutoIncrement, false);
    };
    FColumnsGrid = makeGrid(FColumnsPage, "grdColumns", FColumns);
    // The last column gets no fixed width because the header stretches its last section.
    for (auto [column, width] :
         {std::pair{clmFieldName, 130}, {clmDataType, 160}, {clmDefault, 80}, {clmNotNull, 66}, {clmPrimaryKey, 80}})
        FColumnsGrid->horizontalHeader()->resizeSection(column, width);
    auto* columnsRow = new QHBoxLayout(FColumnsPage);
    columnsRow->addWidget(FColumnsGrid, 1);
    makeButtons(FColumnsPage, columnsRow, "btnInsertColumn", "btnDeleteColumn");
    FPages->addTab(FColumnsPage, "Columns");

    FIndexesPage = new QWidget;
    FIndexesPage->setObjectName("tsIndexes");
    FIndexes = new TStructGridModel({"Index Name", "Columns", "Index Type"}, {false, false, false}, this);
    // The index type is picked from two fixed values and cannot be typed.
    FIndexes->SetChoices(clmIndexType, {"UNIQUE", "NON_UNIQUE"}, false);
    FIndexes->SetNewRowText(clmIndexType, "UNIQUE");
    FIndexesGrid = makeGrid(FIndexesPage, "grdIndexes", FIndexes);
    FIndexesGrid->horizontalHeader()->resizeSection(clmIndexName, 170);
    FIndexesGrid->horizontalHeader()->resizeSection(clmIndexColumns, 250);
    auto* indexesRow = new QHBoxLayout(FIndexesPage);
    indexesRow->addWidget(FIndexesGrid, 1);
    makeButtons(FIndexesPage, indexesRow, "btnInsertIndex", "btnDeleteIndex");
    FPages->addTab(FIndexesPage, "Indexes");

    auto* sqlBox = new QVBoxLayout(FSqlPanel);
    sqlBox->setContentsMargins(0, 0, 0, 0);
    FSql = new QPlainTextEdit(FSqlPanel);
    FSql->setObjectName("synSql");
    FSql->setReadOnly(true);
    FSql->setLineWrapMode(QPlainTextEdit::NoWrap);
    FSql->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    new TSqlHighlighter(FSql->document());
    sqlBox->addWidget(FSql);
    FSqlPanel->hide();

    auto* buttons = new QHBoxLayout;
    FChangeView = new QToolButton(this);
    FChangeView->setObjectName("btnChangeView");
    FChangeView->setText("View Form");
    // The face text names the view now shown, while the menu offers both views.
    FChangeView->setPopupMode(QToolButton::MenuButtonPopup);
    auto* viewMenu = new QMenu(FChangeView);
    viewMenu->setObjectName("mnuChangeView");
    QAction* viewSql = viewMenu->addAction("View SQL");
    viewSql->setObjectName("actViewSql");
    QAction* viewForm = viewMenu->addAction("View Form");
    viewForm->setObjectName("actViewForm");
    FChangeView->setMenu(viewMenu);
    connect(viewSql, &QAction::triggered, this, [this] { ViewSql(); });
    connect(viewForm, &QAction::triggered, this, [this] { ViewForm(); });
    // The button's own face switches to the other view.
    connect(FChangeView, &QToolButton::clicked, this, [this] { IsSqlShown() ? ViewForm() : ViewSql(); });
    buttons->addWidget(FChangeView);
    buttons->addStretch(1);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("btnCancel");
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { Ok(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    // Relies on the FEditButtons order set by makeButtons.
    connect(FEditButtons[0], &QToolButton::clicked, this, [this] { InsertRow(FColumnsGrid, FColumns); });
    connect(FEditButtons[1], &QToolButton::clicked, this,
            [this] { DeleteRow(FColumnsGrid, FColumns, "Please select the COLUMN you want to delete."); });
    connect(FEditButtons[2], &QToolButton::clicked, this, [this] { InsertRow(FIndexesGrid, FIndexes); });
    connect(FEditButtons[3], &QToolButton::clicked, this,
            [this] { DeleteRow(FIndexesGrid, FIndexes, "Please select the INDEX you want to delete."); });
    resize(644, 388);
}

TCreateTableDlg::~TCreateTableDlg() = default;

// Only the editing buttons are hidden; Ok then accepts without validating or creating.
void TCreateTableDlg::SetViewOnly() {
    FViewOnly = true;
    for (QToolButton* b : FEditButtons) b->hide();
}

// Data types become editable choices, so a type not in the list can still be typed.
void TCreateTableDlg::SetCreator(TTableCreator* creator) {
    FCreator = creator;
    QStringList types;
    for (const std::string& t : creator->DataTypes) types << Q(t);
    FColumns->SetChoices(clmDataType, types, true);
    ApplyCapabilities();
}

// Hidden columns keep their cell values, which FillTableInfo still reads. The Indexes tab is added
// back or removed so that it matches the creator each time one is set.
void TCreateTableDlg::ApplyCapabilities() {
    FColumnsGrid->setColumnHidden(clmAutoIncrement, !FCreator->SupportsAutoIncrement());
    FColumnsGrid->setColumnHidden(clmDefault, !FCreator->SupportsDefault());
    FColumnsGrid->setColumnHidden(clmNotNull, !FCreator->SupportsNotNull());
    const int i = FPages->indexOf(FIndexesPage);
    if (FCreator->SupportsIndexes() && i < 0) FPages->addTab(FIndexesPage, "Indexes");
    else if (!FCreator->SupportsIndexes() && i >= 0) FPages->removeTab(i);
}

// With no schema support the label and box are hidden and left empty. Otherwise the dictionary's
// selected schema wins, falling back to its current one.
void TCreateTableDlg::FillSchemas(TDBDictionary* dictionary) {
    const bool schemas = dictionary->SupportsSchemas();
    FSchemaLabel->setVisible(schemas);
    FSchemaBox->setVisible(schemas);
    FSchemaBox->clear();
    if (!schemas) return;
    for (const std::string& s : dictionary->GetSchemas()) FSchemaBox->addItem(Q(s));
    SelectSchema(dictionary->SelectedSchema.empty() ? dictionary->GetCurrentSchema() : dictionary->SelectedSchema);
}

// A name not in the box gives index -1 and leaves no schema selected.
void TCreateTableDlg::SelectSchema(const std::string& name) {
    FSchemaBox->setCurrentIndex(FSchemaBox->findText(Q(name)));
}

// The name passes through the creator's cleaning rules, so a creator must be set first.
void TCreateTableDlg::SetTableName(const std::string& name) { FTableName->setText(Q(FCreator->CleanTableName(name))); }

std::string TCreateTableDlg::GetTableName() const { return S(FTableName->text()); }

void TCreateTableDlg::SetFieldList(const std::vector<std::string>& fieldList) { FFieldList = fieldList; }

// Each clash with an already used name (ignoring case) is passed to MakeUniqueName within the
// creator's maximum field-name length, repeating until the name is free.
QString TCreateTableDlg::UniqueFieldName(const std::string& name, const QStringList& taken) const {
    std::string n = FCreator->CleanFieldName(name);
    const int max = FCreator->GetMaxFieldNameLength();
    while (taken.contains(Q(n), Qt::CaseInsensitive)) n = TTableCreator::MakeUniqueName(n, max);
    return Q(n);
}

// Each entry is "name=type". Example: "id=INTEGER" gives a row id of type INTEGER, while "note" or
// "note=" gives note with the creator's default type. Flags start at "0" and the index grid stays
// empty.
void TCreateTableDlg::ShowFieldList() {
    ViewForm();
    FColumns->Clear();
    FIndexes->Clear();
    if (FFieldList.empty()) return;
    QStringList taken;
    for (const std::string& entry : FFieldList) {
        const size_t eq = entry.find('=');
        const QString name = UniqueFieldName(eq == std::string::npos ? entry : entry.substr(0, eq), taken);
        taken << name;
        std::string type = eq == std::string::npos ? "" : entry.substr(eq + 1);
        if (type.empty()) type = FCreator->DefaultFieldType;
        FColumns->AddRow({name, Q(type), "", "0", "0", "0"});
    }
    FPages->setCurrentWidget(FColumnsPage);
}

void TCreateTableDlg::ShowDescription(const TTableInfo& description) {
    // The statements shown last belong to the previous table.
    ViewForm();
    SelectSchema(description.SchemaName);
    SetTableName(description.TableName);
    FColumns->Clear();
    FIndexes->Clear();
    if (description.FieldNames.empty()) return;
    QStringList taken;
    auto flag = [](const TNameValueList& list, const std::string& name) {
        return TextToBool(list.Value(name), false) ? "1" : "0";
    };
    // Types, defaults and flags are looked up by the description's own field name, even when
    // UniqueFieldName changed the name shown; a missing or unreadable flag counts as false.
    for (const std::string& field : description.FieldNames) {
        const QString name = UniqueFieldName(field, taken);
        taken << name;
        std::string type = description.FieldTypes.Value(field);
        if (type.empty()) type = FCreator->DefaultFieldType;
        FColumns->AddRow({name, Q(type), Q(description.DefaultValues.Value(field)), flag(description.NotNulls, field),
                          flag(description.PrimaryKeys, field), flag(description.AutoIncrements, field)});
    }
    // Any index type other than "NON_UNIQUE" is shown as "UNIQUE".
    for (const auto& [index, columns] : description.IndexColumns.Items())
        FIndexes->AddRow({Q(index), Q(FCreator->AdjustNameCase(columns)),
                          description.IndexTypes.Value(index) == "NON_UNIQUE" ? "NON_UNIQUE" : "UNIQUE"});
    FPages->setCurrentWidget(FColumnsPage);
}

// Field names are appended with push_back, so each caller passes a fresh TTableInfo. Names are
// trimmed before being used as keys, and hidden columns are read like any other.
void TCreateTableDlg::FillTableInfo(TTableInfo& description) const {
    description.SchemaName = S(FSchemaBox->currentText());
    description.TableName = Trim(FTableName->text());
    for (int r = 0; r < FColumns->rowCount(); ++r) {
        const std::string name = Trim(FColumns->Text(r, clmFieldName));
        description.FieldNames.push_back(name);
        description.FieldTypes.Add(name, Trim(FColumns->Text(r, clmDataType)));
        description.NotNulls.Add(name, BoolText(FColumns->Checked(r, clmNotNull)));
        description.PrimaryKeys.Add(name, BoolText(FColumns->Checked(r, clmPrimaryKey)));
        description.AutoIncrements.Add(name, BoolText(FColumns->Checked(r, clmAutoIncrement)));
        description.DefaultValues.Add(name, Trim(FColumns->Text(r, clmDefault)));
    }
    for (int r = 0; r < FIndexes->rowCount(); ++r) {
        const std::string name = Trim(FIndexes->Text(r, clmIndexName));
        description.IndexColumns.Add(name, Trim(FIndexes->Text(r, clmIndexColumns)));
        // Anything but the exact text "UNIQUE" is stored as "NON_UNIQUE".
        description.IndexTypes.Add(name, FIndexes->Text(r, clmIndexType) == "UNIQUE" ? "UNIQUE" : "NON_UNIQUE");
    }
}

// Always returns false so validation can end with return Fail(...). The tab is switched before
// focusing, and a row below 0 leaves the grid's current cell unchanged.
bool TCreateTableDlg::Fail(const std::string& message, QWidget* page, QWidget* focus, int row, int column) {
    ShowMessageBox(this, "Brindlemoor", Q(message));
    if (page) FPages->setCurrentWidget(page);
    focus->setFocus();
    if (auto* grid = qobject_cast<QTableView*>(focus); grid && row >= 0) {
        const QModelIndex at = grid->model()->index(row, column);
        grid->setCurrentIndex(at);
        grid->scrollTo(at);
    }
    return false;
}

// Stops at the first problem, checking the table name, then that columns exist, then for each
// column its name, type, a key on a large-object type and a repeat, then each index's name,
// columns and repeat. Repeats compare trimmed names with case. Rows count from 1, e.g. a name at
// indexes 0 and 2 reports "at row 1 and row 3". An empty index grid passes.
bool TCreateTableDlg::ValidateTable() {
    const std::string table = Trim(FTableName->text());
    if (table.empty()) return Fail("Please input Table Name", nullptr, FTableName);
    if (std::string m = FCreator->CheckTableName(table); !m.empty()) return Fail(m, nullptr, FTableName);
    if (FColumns->rowCount() == 0) return Fail("No Field, Please add", FColumnsPage, FColumnsGrid);
    std::vector<std::string> names;
    for (int r = 0; r < FColumns->rowCount(); ++r) {
        const std::string row = std::to_string(r + 1);
        const std::string name = Trim(FColumns->Text(r, clmFieldName));
        if (name.empty())
            return Fail("Please input Field Name, Row: " + row, FColumnsPage, FColumnsGrid, r, clmFieldName);
        if (std::string m = FCreator->CheckFieldName(name); !m.empty())
            return Fail(m + " Row: " + row, FColumnsPage, FColumnsGrid, r, clmFieldName);
        const std::string type = Trim(FColumns->Text(r, clmDataType));
        if (type.empty())
            return Fail("Please select Data Type, Row: " + row, FColumnsPage, FColumnsGrid, r, clmDataType);
        bool lob = false;
        // The type counts as large-object when it equals any of the creator's LobTypes, ignoring
        // case.
        for (const std::string& t : FCreator->LobTypes) lob = lob || LowerText(t) == LowerText(type);
        if (lob && FColumns->Checked(r, clmPrimaryKey))
            return Fail("can not set primary key to data type " + type, FColumnsPage, FColumnsGrid, r, clmPrimaryKey);
        for (size_t j = 0; j < names.size(); ++j)
            if (names[j] == name)
                return Fail(
                    "Duplicate column name \"" + name + "\" at row " + std::to_string(j + 1) + " and row " + row,
                    FColumnsPage, FColumnsGrid, r, clmFieldName);
        names.push_back(name);
    }
    names.clear();
    for (int r = 0; r < FIndexes->rowCount(); ++r) {
        const std::string row = std::to_string(r + 1);
        const std::string name = Trim(FIndexes->Text(r, clmIndexName));
        if (name.empty())
            return Fail("Please input Index Name, Row: " + row, FIndexesPage, FIndexesGrid, r, clmIndexName);
        if (std::string m = FCreator->CheckIndexName(name); !m.empty())
            return Fail(m + " Row: " + row, FIndexesPage, FIndexesGrid, r, clmIndexName);
        if (Trim(FIndexes->Text(r, clmIndexColumns)).empty())
            return Fail("Please input Columns, Row: " + row, FIndexesPage, FIndexesGrid, r, clmIndexColumns);
        for (size_t j = 0; j < names.size(); ++j)
            if (names[j] == name)
                return Fail("Duplicate index name \"" + name + "\" at row " + std::to_string(j + 1) + " and row " + row,
                            FIndexesPage, FIndexesGrid, r, clmIndexName);
        names.push_back(name);
    }
    return true;
}

bool TCreateTableDlg::IsSqlShown() const { return !FSqlPanel->isHidden(); }

// The statements are rebuilt from the form each time the SQL view opens; a build error is shown as
// a "-- " comment line and leaves FSqlText empty.
void TCreateTableDlg::ViewSql() {
    FChangeView->setText("View SQL");
    FDesignPanel->hide();
    FSqlPanel->show();
    TTableInfo description;
    FillTableInfo(description);
    FSqlText.clear();
    FSql->clear();
    try {
        BuildSql(description);
        FSqlText = FCreator->GetSqlText();
        FSql->setPlainText(Q(FSqlText));
    } catch (const std::exception& e) {
        FSql->setPlainText(Q(std::string("-- ") + e.what()));
    }
}

// A fresh generator from the saved seed makes each build draw the same sequence of numbers from 0
// to 99. The shared_ptr keeps the generator alive inside the lambda the creator holds.
void TCreateTableDlg::RestartIndexSuffixes() {
    auto numbers = std::make_shared<std::minstd_rand>(FIndexSeed);
    FCreator->RandomIndexSuffix = [numbers] { return static_cast<int>((*numbers)() % 100); };
}

// The creator points at the caller's description only during the build; the pointer is cleared on
// both the normal and the exception path, so none outlives the local object.
void TCreateTableDlg::BuildSql(TTableInfo& description) {
    RestartIndexSuffixes();
    FCreator->SetTableInfo(&description);
    try {
        FCreator->BuildSql();
    } catch (...) {
        FCreator->SetTableInfo(nullptr);
        throw;
    }
    FCreator->SetTableInfo(nullptr);
}

// Same pointer handling as BuildSql, with the suffix sequence restarted so creation draws the same
// numbers as the SQL view.
bool TCreateTableDlg::CreateTable(TTableInfo& description) {
    RestartIndexSuffixes();
    FCreator->SetTableInfo(&description);
    try {
        const bool created = FCreator->CreateTable();
        FCreator->SetTableInfo(nullptr);
        return created;
    } catch (...) {
        FCreator->SetTableInfo(nullptr);
        throw;
    }
}

void TCreateTableDlg::ViewForm() {
    FChangeView->setText("View Form");
    FSqlPanel->hide();
    FDesignPanel->show();
}

// Inserts below the current row, or at the top when none is current. Example: with 5 rows and row
// 2 current the new row goes to 3; an empty grid inserts at 0. The new row becomes current at its
// first column.
void TCreateTableDlg::InsertRow(QTableView* grid, TStructGridModel* model) {
    int row = grid->currentIndex().isValid() ? grid->currentIndex().row() : -1;
    if (row >= model->rowCount()) row = model->rowCount() - 1;
    const int at = model->rowCount() == 0 || row < 0 ? 0 : row + 1;
    model->InsertRow(at);
    grid->setFocus();
    grid->setCurrentIndex(model->index(at, 0));
}

// An empty grid does nothing, and rows with no current cell bring up the message. After removal
// the same row index, or the last row, becomes current in the same column (0 when none).
void TCreateTableDlg::DeleteRow(QTableView* grid, TStructGridModel* model, const QString& message) {
    if (model->rowCount() == 0) return;
    int row = grid->currentIndex().isValid() ? grid->currentIndex().row() : -1;
    if (row >= model->rowCount()) row = model->rowCount() - 1;
    if (row < 0) {
        ShowMessageBox(this, "Brindlemoor", message);
        return;
    }
    const int column = grid->currentIndex().column();
    model->RemoveRow(row);
    if (model->rowCount() > 0)
        grid->setCurrentIndex(model->index(std::min(row, model->rowCount() - 1), std::max(column, 0)));
}

// FCreated is cleared before validation so a failed attempt reports no table. An exception is
// logged and reported and the dialog stays open. Otherwise the message form shows the result and
// statements, and the dialog closes only when the table was created.
void TCreateTableDlg::Ok() {
    if (FViewOnly) {
        accept();
        return;
    }
    FCreated = false;
    if (!ValidateTable()) return;
    TTableInfo description;
    FillTableInfo(description);
    bool created = false;
    try {
        created = CreateTable(description);
    } catch (const std::exception& e) {
        TLog::Global().Error(e.what());
        ShowErrorReport(e.what());
        return;
    }
    FSqlText = FCreator->GetSqlText();
    FCreatedName = description.TableName;
    FMessageForm->SetMessage(created ? "Table created." : "Table create failed.", false);
    FMessageForm->SetSql(Q(FSqlText));
    FMessageForm->exec();
    FCreated = created;
    if (created) accept();
}

// Clearing FCreated makes Created() report false after the dialog is rejected.
void TCreateTableDlg::Cancel() {
    FCreated = false;
    reject();
}
