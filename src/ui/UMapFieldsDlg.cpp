/*
 * Builds the fixed-size Map Fields dialog around a five-column TGridModel and centres it on its
 * screen each time it is shown. The constructor decides which columns can be edited and hides the
 * NULLIF column. Execute runs the dialog modally and reports only whether OK closed it. The grid's
 * rows are put in and read back through FieldModel by the code that holds the dialog.
 */
#include "ui/UMapFieldsDlg.h"

#include "ui/UGridModel.h"
#include "ui/USelectSourceDBSchemaDlg.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

TMapFieldsDlg::TMapFieldsDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("MapFieldsDlg");
    setWindowTitle("Map Fields");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(444, 422);
    auto* layout = new QVBoxLayout(this);
    FFields = new TGridModel(this);
    FFields->SetHeaders({"Include", "Source Field", "Destination Field", "Date Format", "NullIf"});
    // Include is the model's check column. Of the other columns, only the destination field and
    // the date format are made editable, so source field names cannot be typed over.
    FFields->CheckColumn = clmInclude;
    FFields->SetEditable(clmDestField, true);
    FFields->SetEditable(clmDateFormat, true);
    FGrid = new QTableView(this);
    FGrid->setObjectName("grdFields");
    FGrid->setModel(FFields);
    FGrid->setItemDelegate(new TGridChoiceDelegate(FFields, FGrid));
    // AnyKeyPressed lets typing on a selected editable cell start an edit at once, on top of
    // double click, a click on the selected cell and the platform's edit key.
    FGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    FGrid->verticalHeader()->setDefaultSectionSize(20);
    FGrid->verticalHeader()->setVisible(false);
    QHeaderView* h = FGrid->horizontalHeader();
    // The hidden NULLIF column leaves its room to the two name columns.
    h->resizeSection(clmInclude, 52);
    h->resizeSection(clmSourceField, 120);
    h->resizeSection(clmDestField, 120);
    h->setStretchLastSection(true);
    FGrid->setColumnHidden(clmNullIf, true);
    layout->addWidget(FGrid, 1);
    // OK and Cancel are appended to the shared Select All / Select None row, so all four buttons
    // sit on one line.
    auto* row = NewSelectAllNoneRow(this);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("btnCancel");
    // With autoDefault off, Cancel does not become the default button when it has focus, so Enter
    // still means OK.
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
}

void TMapFieldsDlg::showEvent(QShowEvent* e) {
    // Falls back to the primary screen when the dialog has no screen yet. Example: an available
    // area of 1920x1040 at (0,0) has centre (959,519), and the 444x422 rect has centre (221,210),
    // so the dialog moves to (738,309). This happens before the base showEvent, so the dialog
    // appears already in place.
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    QDialog::showEvent(e);
}

// exec() also returns Rejected for Escape or the close button, so only OK yields true.
bool TMapFieldsDlg::Execute() { return exec() == QDialog::Accepted; }
