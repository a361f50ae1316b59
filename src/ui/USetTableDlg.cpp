/*
 * Builds the destination page of the one-table wizards: schema and table combo boxes with New and
 * Refresh buttons, a load-type box beside an update key box that starts hidden, and a field grid
 * whose columns are the class's clm constants. Select All, Select None and the navigation buttons
 * follow. The constructor only creates widgets with fixed object names; FieldModel gives access to
 * the grid's model.
 */
#include "ui/USetTableDlg.h"

#include "ui/UGridModel.h"
#include "ui/USelectSourceDBSchemaDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

TSetTableDlg::TSetTableDlg(QWidget* parent) : TWizardDlg("SetTableDlg", parent) {
    auto* top = new QGridLayout;
    auto label = [this](const char* name, const char* text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    auto* schema = new QComboBox(this);
    schema->setObjectName("cbbDestSchema");
    top->addWidget(label("lblDestSchema", "Schema"), 0, 0);
    top->addWidget(schema, 0, 1);
    auto* table = new QComboBox(this);
    table->setObjectName("cbbDestTable");
    table->setMaxVisibleItems(20);
    auto* newTable = new QToolButton(this);
    newTable->setObjectName("btnNewTable");
    newTable->setText("New");
    newTable->setToolTip("Create New Table");
    auto* refresh = new QToolButton(this);
    refresh->setObjectName("btnRefreshTables");
    refresh->setText("Refresh");
    refresh->setToolTip("Refresh Tables");
    auto* tableRow = new QHBoxLayout;
    tableRow->addWidget(table, 1);
    tableRow->addWidget(newTable);
    tableRow->addWidget(refresh);
    top->addWidget(label("lbl3", "Table"), 1, 0);
    top->addLayout(tableRow, 1, 1);
    auto* loadType = new QComboBox(this);
    loadType->setObjectName("cbbLoadType");
    // The item order gives the indexes 0 Append, 1 Replace, 2 Update and 3 Upsert; the first item
    // added becomes current, so Append is the default.
    loadType->addItems({"Append", "Replace", "Update", "Upsert"});
    auto* key = new QComboBox(this);
    key->setObjectName("cbbUpdateKey");
    key->setEditable(true);
    auto* keyLabel = label("lblUpdateKey", "Update Key");
    auto* loadRow = new QHBoxLayout;
    loadRow->addWidget(loadType, 1);
    loadRow->addWidget(keyLabel);
    loadRow->addWidget(key, 1);
    // The update key and its label start hidden, and nothing in this constructor shows them.
    keyLabel->setVisible(false);
    key->setVisible(false);
    top->addWidget(label("lbl1", "Load Type "), 2, 0);
    top->addLayout(loadRow, 2, 1);
    top->setColumnStretch(1, 1);
    Work()->addLayout(top);
    Work()->addWidget(label("lbl4", "Columns Map"));

    FFields = new TGridModel(this);
    FFields->SetHeaders({"Include", "File Column", "Table Field", "Date/Number Format", "NULLIF"});
    // Include is the check column. Of the other columns, only Table Field, Date/Number Format and
    // NULLIF are editable, so File Column keeps the names read from the source.
    FFields->CheckColumn = clmInclude;
    FFields->SetEditable(clmFieldName, true);
    FFields->SetEditable(clmDataFormat, true);
    FFields->SetEditable(clmNullIf, true);
    auto* grid = new QTableView(this);
    grid->setObjectName("grdFields");
    grid->setModel(FFields);
    grid->setItemDelegate(new TGridChoiceDelegate(FFields, grid));
    // AnyKeyPressed lets typing start an edit in an editable cell, just as a double-click does.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grid->verticalHeader()->setDefaultSectionSize(20);
    QHeaderView* h = grid->horizontalHeader();
    // Widths are indexed by the clm constants, so their order must match SetHeaders above; NULLIF,
    // the last column, stretches to take the remaining width.
    h->resizeSection(clmInclude, 56);
    h->resizeSection(clmFileData, 130);
    h->resizeSection(clmFieldName, 130);
    h->resizeSection(clmDataFormat, 150);
    h->setStretchLastSection(true);
    Work()->addWidget(grid, 1);
    auto* row = NewSelectAllNoneRow(this);
    Work()->addLayout(row);
    AddNavigationButtons();
}
