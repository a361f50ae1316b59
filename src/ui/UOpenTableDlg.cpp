/*
 * Provides the shared read-only sample grid and its column fitting, and builds the table page of
 * the Table To Table wizard. The page has schema and table boxes, a Show Views check box, a hint
 * label and the sample grid. NewTextGrid and FitColumns are also used by other wizard pages.
 */
#include "ui/UOpenTableDlg.h"

#include "ui/UGridModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

QTableView* NewTextGrid(QWidget* parent, const char* name, TGridModel* model) {
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    // No edit triggers, so cells can never be edited. Rows are 18 pixels high, columns start at 64
    // pixels and text does not wrap.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->horizontalHeader()->setDefaultSectionSize(64);
    grid->setWordWrap(false);
    grid->verticalHeader()->setVisible(false);
    return grid;
}

void FitColumns(QTableView* grid) {
    // Each column is sized to its texts and then capped. Example: a column measured at 350 pixels
    // is cut to 200, while one at 80 stays at 80.
    grid->resizeColumnsToContents();
    QHeaderView* h = grid->horizontalHeader();
    for (int c = 0; c < h->count(); ++c)
        if (h->sectionSize(c) > 200) h->resizeSection(c, 200);
}

TOpenTableDlg::TOpenTableDlg(QWidget* parent) : TWizardDlg("OpenTableDlg", parent) {
    auto* top = new QGridLayout;
    auto* lblSchema = new QLabel("Schema", this);
    lblSchema->setObjectName("lblSourceSchema");
    auto* schema = new QComboBox(this);
    schema->setObjectName("cbbSourceSchema");
    auto* lblTable = new QLabel("Table", this);
    lblTable->setObjectName("lblSourceTable");
    auto* table = new QComboBox(this);
    table->setObjectName("cbbSourceTable");
    // Up to 20 tables show in the open drop-down before it scrolls.
    table->setMaxVisibleItems(20);
    auto* views = new QCheckBox("Show Views", this);
    views->setObjectName("chkShowViews");
    top->addWidget(lblSchema, 0, 0);
    top->addWidget(schema, 0, 1);
    // Show Views sits on the schema row. Only column 1 stretches, so the two combo boxes take the
    // spare width.
    top->addWidget(views, 0, 2);
    top->addWidget(lblTable, 1, 0);
    top->addWidget(table, 1, 1);
    top->setColumnStretch(1, 1);
    Work()->addLayout(top);
    auto* hint = new QLabel("Max show 10 records in this grid", this);
    hint->setObjectName("lblMaxRows");
    Work()->addWidget(hint);
    FData = new TGridModel(this);
    Work()->addWidget(NewTextGrid(this, "grdData", FData), 1);
    AddNavigationButtons();
}
