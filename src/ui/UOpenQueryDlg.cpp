/*
 * Lays out the query page of the wizard. The page has a query label, a monospace SQL editor and a
 * row with the "Show Data" button and its hint, then the shared read-only sample grid over FData,
 * then the wizard's navigation buttons.
 */
#include "ui/UOpenQueryDlg.h"

#include "ui/UGridModel.h"
#include "ui/UOpenTableDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

TOpenQueryDlg::TOpenQueryDlg(QWidget* parent) : TWizardDlg("OpenQueryDlg", parent) {
    auto* lbl = new QLabel("Query", this);
    lbl->setObjectName("lblQuery");
    Work()->addWidget(lbl);
    auto* sql = new QPlainTextEdit(this);
    sql->setObjectName("edtSql");
    QFont f("Courier New");
    // The style hint lets Qt pick another monospace face when Courier New is missing.
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(13);
    sql->setFont(f);
    Work()->addWidget(sql, 1);
    auto* row = new QHBoxLayout;
    auto* show = new QPushButton("Show Data", this);
    // The button's object name is btnGetFields, not its caption; code that looks it up must use
    // this name.
    show->setObjectName("btnGetFields");
    show->setAutoDefault(false);
    row->addWidget(show);
    auto* hint = new QLabel("Max show 10 records in this grid", this);
    hint->setObjectName("lblMaxRows");
    row->addWidget(hint, 1);
    Work()->addLayout(row);
    FData = new TGridModel(this);
    Work()->addWidget(NewTextGrid(this, "grdData", FData), 1);
    AddNavigationButtons();
}
