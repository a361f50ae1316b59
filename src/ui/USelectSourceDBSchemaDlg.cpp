/*
 * Builds the source page of the set wizards, plus two helpers that other pages reuse: a check-list
 * grid whose column 0 holds the "Include" check, and a row of Select All and Select None buttons.
 * The page only lays out widgets with fixed object names; filling them and reacting to them is
 * done by a controller that looks them up by those names.
 */
#include "ui/USelectSourceDBSchemaDlg.h"

#include "ui/UGridModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

QHBoxLayout* NewSelectAllNoneRow(QWidget* parent) {
    auto* row = new QHBoxLayout;
    for (auto [n, t] : {std::pair{"btnSelectAll", "Select All"}, std::pair{"btnSelectNone", "Select None"}}) {
        auto* b = new QPushButton(t, parent);
        b->setObjectName(n);
        // Without autoDefault, neither button becomes the default button, so pressing Enter on the
        // page does not press them.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    row->addStretch(1);
    return row;
}

QTableView* NewCheckListGrid(QWidget* parent, const char* name, TGridModel* model, const QString& caption) {
    model->SetHeaders({"Include", caption});
    // Column 0 of the model holds the check, and the caption column comes after it.
    model->CheckColumn = 0;
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    // Cells are never edited in place; the grid only lists names with their checks.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->horizontalHeader()->resizeSection(0, 60);
    grid->horizontalHeader()->resizeSection(1, 240);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

TSelectSourceDBSchemaDlg::TSelectSourceDBSchemaDlg(QWidget* parent) : TWizardDlg("SelectSourceDBSchemaDlg", parent) {
    auto* top = new QHBoxLayout;
    auto* lbl = new QLabel("Schema", this);
    lbl->setObjectName("lblSourceSchema");
    auto* schema = new QComboBox(this);
    schema->setObjectName("cbbSourceSchema");
    auto* views = new QCheckBox("Show Views", this);
    views->setObjectName("chkShowViews");
    top->addWidget(lbl);
    top->addWidget(schema, 1);
    top->addWidget(views);
    Work()->addLayout(top);
    FTables = new TGridModel(this);
    Work()->addWidget(NewCheckListGrid(this, "grdTableList", FTables, "Table"), 1);
    auto* row = NewSelectAllNoneRow(this);
    Work()->addLayout(row);
    AddNavigationButtons();
    // The source set page has no Back button.
    HideBackButton();
}
