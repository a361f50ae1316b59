// The controls of the item map page that its controllers share: the grid
// grdTables with its model and the two select buttons, and the grid's column
// layout (TItemMapColumnConfig) that the item map controller fills when it
// binds the page and that a batch outputer on the grid would read.
// Invariant: Bind finds every control by name or raises "Can not find".
#pragma once

class QPushButton;
class QTableView;
class TGridModel;
class TItemMapDlg;

// Which grid column holds what (-1: not set).
struct TItemMapColumnConfig {
    int SourceNameColumn = -1;
    int ResultColumn = -1;
    int RowsColumn = -1;
    int DestColumn = -1;
};

class TItemMapUIPackage {
public:
    void Bind(TItemMapDlg* page);

    TItemMapDlg* Page = nullptr;
    QTableView* Grid = nullptr;
    TGridModel* Model = nullptr;
    QPushButton* SelectAll = nullptr;
    QPushButton* SelectNone = nullptr;
    TItemMapColumnConfig ColumnConfig;
};
