/*
 * Builds the destination page of the tables-to-tables wizard: a schema combo box, a grid of table
 * names, and three import-type radio buttons, followed by the wizard's navigation buttons. Other
 * code finds these widgets by object name, and TableModel hands out the grid's model.
 */
#include "ui/USelectDestDBSchemaDlg.h"

#include "ui/UGridModel.h"
#include "ui/UOpenTableDlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTableView>

TSelectDestDBSchemaDlg::TSelectDestDBSchemaDlg(QWidget* parent) : TWizardDlg("SelectDestDBSchemaDlg", parent) {
    auto* top = new QHBoxLayout;
    auto* lbl = new QLabel("Schema", this);
    lbl->setObjectName("lblDestSchema");
    auto* schema = new QComboBox(this);
    schema->setObjectName("cbbDestSchema");
    top->addWidget(lbl);
    top->addWidget(schema, 1);
    Work()->addLayout(top);
    FTables = new TGridModel(this);
    FTables->SetHeaders({"Table"});
    QTableView* grid = NewTextGrid(this, "grdTableList", FTables);
    grid->horizontalHeader()->setStretchLastSection(true);
    Work()->addWidget(grid, 1);
    auto* typeLabel = new QLabel("Import Type", this);
    typeLabel->setObjectName("lblSaveType");
    Work()->addWidget(typeLabel);
    auto* box = new QGroupBox(this);
    box->setObjectName("rgConvertType");
    auto* radios = new QHBoxLayout(box);
    auto* group = new QButtonGroup(box);
    group->setObjectName("grpConvertType");
    // Button ids follow the list order, so id 0 is Replace, 1 Append and 2 Struct Only, matching
    // each object name's suffix (rbConvertType0 to rbConvertType2).
    int i = 0;
    for (const char* t : {"Replace", "Append", "Struct Only"}) {
        auto* r = new QRadioButton(t, box);
        r->setObjectName(QString("rbConvertType%1").arg(i));
        group->addButton(r, i++);
        radios->addWidget(r);
    }
    // Replace starts checked, so the group always has a choice.
    group->button(0)->setChecked(true);
    Work()->addWidget(box);
    AddNavigationButtons();
}
