// The controller of one side's object tree: the database (or the chosen
// schema) at the root, a "Tables" and a "Views" folder under it, the schema
// box above it and the tree's context menu. The controls belong to the main
// window. Folders are filled when first expanded, each with one catalogue
// request for the whole schema, and again on Refresh or a schema change.
// Creating, dropping and showing a table's structure go through the view's
// own statement executor and its view-only create-table dialog; a failed
// drop leaves the tree as it was.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TCreateTableDlg;
class TDBFacade;
class TTableCreator;
class TUniSqlExecutor;

class TDBObjectView : public QObject {
public:
    TDBObjectView(QTreeWidget* tree, QLabel* schemaLabel, QComboBox* schemaBox, QMenu* popupMenu,
                  QObject* parent = nullptr);
    ~TDBObjectView() override;

    // Shows the data of the selected table or view (the main window's).
    std::function<void()> OnViewTableData;

    void LoadTree(TDBFacade& side);
    void ClearTree();
    void RefreshTree();
    std::string GetSchema() const;
    std::string GetSelectedTable() const;
    std::string GetSelectedObject() const;

    QTreeWidgetItem* Root() const;
    QTreeWidgetItem* Folder(const QString& text) const;
    // Fills a folder now when it was not filled yet.
    void FillFolder(QTreeWidgetItem* folder);

    QAction* actRefresh = nullptr;
    QAction* actCreateTable = nullptr;
    QAction* actDropTable = nullptr;
    QAction* actViewTableStruct = nullptr;
    QAction* actViewTableData = nullptr;

    // The view-only dialog of "View Table Struct", reused for every table.
    TCreateTableDlg* StructDialog() const { return FStructDialog.get(); }

private:
    void SchemaChanged();
    void SelectionChanged();
    void CreateTable();
    void DropTable();
    void ViewTableStruct();
    void Report(const std::exception& e);

    QTreeWidget* FTree;
    QLabel* FSchemaLabel;
    QComboBox* FSchemaBox;
    QMenu* FPopupMenu;
    TDBFacade* FSide = nullptr;
    std::unique_ptr<TUniSqlExecutor> FExecutor;
    std::unique_ptr<TCreateTableDlg> FStructDialog;
    std::unique_ptr<TTableCreator> FStructCreator;
    bool FFilling = false;
};
