/*
 * Shows a connected side's catalogue as a tree: the database, or the selected schema, at the root,
 * then Tables and Views folders, then their objects, fetched on first expansion. LoadTree binds
 * the view to a side and enables the popup actions; ClearTree unbinds it and disables them. Most
 * handlers return early when FSide is null. Folder contents come from the side's catalogue reader
 * for the schema in the schema box. FilledRole marks a folder as fetched until RefreshTree resets
 * it, and Drop Table runs through the view's own executor, which is pointed at the side's
 * connection.
 */
#include "ui/UDBObjectView.h"

#include "core/UDebugLog.h"
#include "core/ULogger.h"
#include "db/UDBDictionary.h"
#include "db/UDBObjectFactory.h"
#include "db/UTableCreator.h"
#include "db/UUniSqlExecutor.h"
#include "ui/UCreateTableDlg.h"
#include "ui/UDBFacade.h"
#include "ui/UDBLogonForm.h"
#include "ui/UNewTableCreator.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Whether a folder's children were fetched.
constexpr int FilledRole = Qt::UserRole + 1;
// The level-2 object's kind: "table" or "view".
constexpr int KindRole = Qt::UserRole + 2;

// Sets the wait cursor for one scope; the destructor restores it even when an exception leaves the
// scope.
struct TBusyCursor {
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

TDBObjectView::TDBObjectView(QTreeWidget* tree, QLabel* schemaLabel, QComboBox* schemaBox, QMenu* popupMenu,
                             QObject* parent)
    : QObject(parent),
      FTree(tree),
      FSchemaLabel(schemaLabel),
      FSchemaBox(schemaBox),
      FPopupMenu(popupMenu),
      FExecutor(std::make_unique<TUniSqlExecutor>()),
      FStructDialog(std::make_unique<TCreateTableDlg>()) {
    FStructDialog->SetViewOnly();
    FSchemaBox->setEnabled(false);
    FTree->setHeaderHidden(true);
    FTree->setContextMenuPolicy(Qt::CustomContextMenu);
    FTree->setUniformRowHeights(true);
    // The new actions go in before the menu's existing first action, in call order, with a
    // separator after them; an empty menu gets them appended and no separator.
    QAction* first = FPopupMenu->actions().isEmpty() ? nullptr : FPopupMenu->actions().first();
    auto add = [&](QAction*& a, const char* name, const char* text, const char* hint) {
        a = new QAction(text, FPopupMenu);
        a->setObjectName(name);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        // All actions start disabled; LoadTree enables them.
        a->setEnabled(false);
        FPopupMenu->insertAction(first, a);
    };
    add(actRefresh, "actRefresh", "&Refresh", "Refresh Object Tree");
    add(actCreateTable, "actCreateTable", "&Create Table", "Create New Table");
    add(actDropTable, "actDropTable", "&Drop Table", "Drop Table");
    add(actViewTableStruct, "actViewTableStruct", "View Table &Struct", "View Table Struct");
    add(actViewTableData, "actViewTableData", "View Table D&ata", "View Table Data");
    if (first) FPopupMenu->insertSeparator(first);
    actRefresh->setShortcut(QKeySequence::Refresh);
    // Because the action is added to the tree, the shortcut works while focus is in the tree or
    // its children.
    actRefresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    FTree->addAction(actRefresh);

    connect(actRefresh, &QAction::triggered, this, [this] { RefreshTree(); });
    connect(actCreateTable, &QAction::triggered, this, [this] { CreateTable(); });
    connect(actDropTable, &QAction::triggered, this, [this] { DropTable(); });
    connect(actViewTableStruct, &QAction::triggered, this, [this] { ViewTableStruct(); });
    // Showing data is left to OnViewTableData; nothing happens when it is unset.
    connect(actViewTableData, &QAction::triggered, this, [this] {
        if (OnViewTableData) OnViewTableData();
    });
    connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        // Only object items, which have a grandparent, open their data on double-click; the root
        // and the folders do not.
        if (item && item->parent() && item->parent()->parent() && OnViewTableData) OnViewTableData();
    });
    connect(FTree, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { FPopupMenu->popup(FTree->viewport()->mapToGlobal(p)); });
    connect(FTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // Only folders, whose parent is the root, are filled on expansion.
        if (item->parent() && !item->parent()->parent()) FillFolder(item);
    });
    connect(FTree, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
    connect(FSchemaBox, qOverload<int>(&QComboBox::activated), this, [this](int) { SchemaChanged(); });
}

TDBObjectView::~TDBObjectView() = default;

void TDBObjectView::Report(const std::exception& e) {
    TLog::Global().Error(e.what());
    ShowErrorReport(e.what());
}

QTreeWidgetItem* TDBObjectView::Root() const { return FTree->topLevelItemCount() ? FTree->topLevelItem(0) : nullptr; }

QTreeWidgetItem* TDBObjectView::Folder(const QString& text) const {
    QTreeWidgetItem* root = Root();
    if (!root) return nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == text) return root->child(i);
    return nullptr;
}

void TDBObjectView::LoadTree(TDBFacade& side) {
    FSide = &side;
    // The executor follows the side's connection, so Drop Table runs against it.
    FExecutor->SetConnection(side.GetConnection());
    TDBDictionary* dict = side.Dictionary;
    FSchemaBox->clear();
    const bool schemas = dict->SupportsSchemas();
    FSchemaLabel->setVisible(schemas);
    FSchemaBox->setVisible(schemas);
    if (schemas) {
        TBusyCursor busy;
        const std::vector<std::string> list = dict->GetSchemas();
        for (const auto& s : list) FSchemaBox->addItem(QString::fromStdString(s));
        const std::string current = Lower(dict->GetCurrentSchema());
        // Starts at index -1, so when no entry matches the current schema the box shows nothing
        // and the selected schema becomes empty. Example: current "dbo" with list {"DBO","sales"}
        // selects index 0.
        FSchemaBox->setCurrentIndex(-1);
        for (size_t i = 0; i < list.size(); ++i)
            if (Lower(list[i]) == current) FSchemaBox->setCurrentIndex(static_cast<int>(i));
        FSchemaBox->setEnabled(true);
        dict->SelectedSchema = FSchemaBox->currentText().toStdString();
    }
    FTree->clear();
    auto* root = new QTreeWidgetItem(FTree, {QString::fromStdString(dict->GetDatabase())});
    root->setIcon(0, FTree->style()->standardIcon(QStyle::SP_DriveHDIcon));
    // With a selected schema, the root shows the schema name instead of the database name.
    if (schemas && !FSchemaBox->currentText().isEmpty()) root->setText(0, FSchemaBox->currentText());
    for (const char* name : {"Tables", "Views"}) {
        auto* folder = new QTreeWidgetItem(root, {name});
        folder->setIcon(0, FTree->style()->standardIcon(QStyle::SP_DirIcon));
        // ShowIndicator gives an unfilled folder an expand arrow although it has no children yet,
        // so expanding it can trigger the fill.
        folder->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        folder->setData(0, FilledRole, false);
    }
    root->setExpanded(true);
    FTree->setCurrentItem(root);
    for (QAction* a : {actRefresh, actCreateTable, actDropTable, actViewTableStruct, actViewTableData})
        a->setEnabled(true);
}

void TDBObjectView::ClearTree() {
    FSchemaBox->clear();
    FSchemaBox->setEnabled(false);
    FTree->clear();
    for (QAction* a : {actRefresh, actCreateTable, actDropTable, actViewTableStruct, actViewTableData})
        a->setEnabled(false);
    FSide = nullptr;
    FExecutor->SetConnection(nullptr);
}

void TDBObjectView::FillFolder(QTreeWidgetItem* folder) {
    // Returns when unbound, when the folder was already filled, or while another fill is under
    // way.
    if (!FSide || !folder || FFilling || folder->data(0, FilledRole).toBool()) return;
    FFilling = true;
    try {
        TBusyCursor busy;
        const bool tables = folder->text(0) == "Tables";
        const std::vector<std::string> names =
            tables ? FSide->Dictionary->GetTables(GetSchema()) : FSide->Dictionary->GetViews(GetSchema());
        // Old children are deleted before the fresh list is added in one call.
        qDeleteAll(folder->takeChildren());
        QList<QTreeWidgetItem*> items;
        items.reserve(static_cast<qsizetype>(names.size()));
        const QIcon icon = FTree->style()->standardIcon(tables ? QStyle::SP_FileIcon : QStyle::SP_FileLinkIcon);
        for (const auto& n : names) {
            auto* item = new QTreeWidgetItem({QString::fromStdString(n)});
            item->setIcon(0, icon);
            item->setData(0, KindRole, tables ? "table" : "view");
            items.append(item);
        }
        folder->addChildren(items);
        folder->setData(0, FilledRole, true);
        // Once filled, an empty folder loses its arrow.
        folder->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    } catch (const std::exception& e) {
        // On error the folder stays unfilled, so the next expansion tries again; FFilling is reset
        // on both paths.
        FFilling = false;
        Report(e);
        return;
    }
    FFilling = false;
}

void TDBObjectView::RefreshTree() {
    if (!FSide) return;
    for (const char* name : {"Tables", "Views"}) {
        QTreeWidgetItem* folder = Folder(name);
        if (!folder) continue;
        // Only open folders are fetched again; closed ones are reset and fetch on their next
        // expansion.
        const bool open = folder->isExpanded();
        qDeleteAll(folder->takeChildren());
        folder->setData(0, FilledRole, false);
        folder->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        if (open) FillFolder(folder);
    }
    FTree->scrollToTop();
}

void TDBObjectView::SchemaChanged() {
    if (!FSide) return;
    const QString schema = FSchemaBox->currentText();
    if (QTreeWidgetItem* root = Root()) root->setText(0, schema);
    // The catalogue reader gets the new schema before the refresh, so later lookups use it.
    FSide->Dictionary->SelectedSchema = schema.toStdString();
    RefreshTree();
}

std::string TDBObjectView::GetSchema() const {
    return FSide && FSide->Dictionary->SupportsSchemas() ? FSchemaBox->currentText().toStdString() : "";
}

std::string TDBObjectView::GetSelectedObject() const {
    QTreeWidgetItem* item = FTree->currentItem();
    if (!item || !FTree->selectedItems().contains(item)) return "";
    // Only items at depth two (root, folder, object) count, and only when the current item is also
    // selected; the root and the folders give an empty name.
    if (item->parent() && item->parent()->parent() && !item->parent()->parent()->parent())
        return item->text(0).toStdString();
    return "";
}

std::string TDBObjectView::GetSelectedTable() const {
    QTreeWidgetItem* item = FTree->currentItem();
    // A non-empty object name means the item has a parent folder; only children of Tables count as
    // tables.
    if (GetSelectedObject().empty() || item->parent()->text(0) != "Tables") return "";
    return item->text(0).toStdString();
}

void TDBObjectView::SelectionChanged() {
    // Drop and struct need a selected table; the other actions stay as they are.
    const bool table = !GetSelectedTable().empty();
    actDropTable->setEnabled(table);
    actViewTableStruct->setEnabled(table);
}

void TDBObjectView::CreateTable() {
    if (!FSide) return;
    try {
        TNewTableCreator creator(*FSide);
        creator.Execute();
    } catch (const std::exception& e) {
        Report(e);
    }
    // The tree is refreshed even when creation failed.
    RefreshTree();
}

void TDBObjectView::DropTable() {
    const std::string table = GetSelectedTable();
    if (table.empty() || !FSide) {
        ShowMessageBox(FTree, "Drop Table", "Please select a table.");
        return;
    }
    if (!ConfirmBox(FTree, "Drop Table", "Drop table " + QString::fromStdString(table) + "?")) return;
    try {
        // The catalogue reader builds the drop statement for this schema and table; on failure the
        // tree is left as it was.
        FExecutor->Execute(FSide->Dictionary->GetDropTableSql(GetSchema(), table));
    } catch (const std::exception& e) {
        Report(e);
        return;
    }
    RefreshTree();
}

void TDBObjectView::ViewTableStruct() {
    const std::string table = GetSelectedTable();
    if (table.empty() || !FSide) {
        ShowMessageBox(FTree, "View Table Struct", "Please select a table.");
        return;
    }
    try {
        std::unique_ptr<TTableInfo> description = FSide->Dictionary->GetTableInfo(GetSchema(), table);
        // The creator is kept in a member, which keeps it alive while the dialog uses the raw
        // pointer it is given.
        FStructCreator = TDBObjectFactory::NewTableCreator(FSide->Kind);
        FStructDialog->SetCreator(FStructCreator.get());
        FStructDialog->FillSchemas(FSide->Dictionary);
        FStructDialog->ShowDescription(*description);
    } catch (const std::exception& e) {
        Report(e);
        return;
    }
    // The dialog opens only when the description was read; the constructor made it view-only.
    FStructDialog->exec();
}
