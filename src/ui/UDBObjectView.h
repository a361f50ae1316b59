// The controller of one side's object tree: the database (or the chosen
// schema) at the root, a "Tables" and a "Views" folder under it, the schema
// box above it and the tree's context menu. The controls belong to the main
// window. Folders are filled when first expanded, each with one catalogue
// request for the whole schema, and again on Refresh or a schema change.
#pragma once

#include <QObject>

#include <functional>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TDBFacade;

class TDBObjectView : public QObject {
public:
    TDBObjectView(QTreeWidget* tree, QLabel* schemaLabel, QComboBox* schemaBox, QMenu* popupMenu,
                  QObject* parent = nullptr);

    // Shows the data of the selected table or view (the main window's).
    std::function<void()> OnViewTableData;
    // Says that a feature is not there yet (the main window's message).
    std::function<void(const QString& what)> OnNotAvailable;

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

private:
    void SchemaChanged();
    void SelectionChanged();
    void DropTable();
    void ViewTableStruct();
    void Report(const std::exception& e);

    QTreeWidget* FTree;
    QLabel* FSchemaLabel;
    QComboBox* FSchemaBox;
    QMenu* FPopupMenu;
    TDBFacade* FSide = nullptr;
    bool FFilling = false;
};
