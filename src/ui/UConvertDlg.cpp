/*
 * Builds the convert wizard pages and switches their buttons between idle and running. Each page
 * gets a progress area for the running item; a batch page adds a second area and a four-column
 * results grid. Below these come the output box and five buttons. Back, Save Session and View call
 * the owner's callbacks only when they are set. BeginConvert and EndConvert find the buttons by
 * object name, so those names must match the ones given here.
 */
#include "ui/UConvertDlg.h"

#include "ui/UGridModel.h"
#include "ui/UOpenTableDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

namespace {

// Controllers later find these widgets by the names passed in, so a page with two areas must give
// each area its own names.
void AddProgressArea(TWizardDlg* page, QVBoxLayout* work, const char* bar, const char* percent, const char* message,
                     const char* notify) {
    auto* n = new QLabel(page);
    n->setObjectName(notify);
    n->setWordWrap(true);
    n->setMinimumHeight(40);
    n->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* row = new QHBoxLayout;
    auto* b = new QProgressBar(page);
    b->setObjectName(bar);
    // The bar draws no text of its own; the percent label beside it shows the figure.
    b->setTextVisible(false);
    auto* p = new QLabel(page);
    p->setObjectName(percent);
    p->setMinimumWidth(48);
    row->addWidget(b, 1);
    row->addWidget(p);
    auto* m = new QLabel(page);
    m->setObjectName(message);
    m->setWordWrap(true);
    work->addWidget(n);
    work->addLayout(row);
    work->addWidget(m);
}

}  // namespace

TConvertDlg::TConvertDlg(const char* name, bool batch, QWidget* parent) : TWizardDlg(name, parent) {
    AddProgressArea(this, Work(), "pbConvert", "lblPercent", "lblMessage", "lblNotify");
    if (batch) {
        AddProgressArea(this, Work(), "pbBatch", "lblBatchPercent", "lblBatchMessage", "lblBatchNotify");
        // The grid model is parented to the page, so the page owns it and ResultModel stays null
        // on a single-item page.
        FResults = new TGridModel(this);
        FResults->SetHeaders({"Item", "Result", "Rows", "Destination"});
        QTableView* grid = NewTextGrid(this, "grdResults", FResults);
        // Fixed widths for item, result and rows; the destination column takes the remaining
        // width.
        grid->horizontalHeader()->resizeSection(0, 160);
        grid->horizontalHeader()->resizeSection(1, 70);
        grid->horizontalHeader()->resizeSection(2, 80);
        grid->horizontalHeader()->setStretchLastSection(true);
        Work()->addWidget(grid, 1);
    }
    auto* out = new QLabel("Output", this);
    out->setObjectName("lbl1");
    Work()->addWidget(out);
    auto* mem = new QPlainTextEdit(this);
    mem->setObjectName("memOutput");
    mem->setReadOnly(true);
    mem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Work()->addWidget(mem, 2);

    QPushButton* back = AddButton("btnBack", "Back");
    // OnBack receives the page itself, so one handler can serve several pages.
    connect(back, &QPushButton::clicked, this, [this] {
        if (OnBack) OnBack(this);
    });
    QPushButton* stop = AddButton("btnStop", "Stop");
    // Stop and View start disabled; BeginConvert enables Stop, and EndConvert enables View.
    stop->setEnabled(false);
    connect(stop, &QPushButton::clicked, this, [this] { Stop(); });
    QPushButton* close = AddButton("btnClose", "Close");
    close->setToolTip("Close wizard and see import results");
    // The this-> qualifier is needed because the local button named close hides the member
    // function inside the lambda.
    connect(close, &QPushButton::clicked, this, [this] { this->close(); });
    QPushButton* save = AddButton("btnSaveConfig", "Save Session");
    connect(save, &QPushButton::clicked, this, [this] {
        if (OnSaveSession) OnSaveSession();
    });
    QPushButton* view = AddButton("btnView", "View");
    view->setEnabled(false);
    connect(view, &QPushButton::clicked, this, [this] {
        if (OnView) OnView();
    });
}

// Disables every button but Stop for the run and empties the results grid, so a new run does not
// show the previous run's rows.
void TConvertDlg::BeginConvert() {
    FConverting = true;
    for (const char* n : {"btnBack", "btnClose", "btnSaveConfig", "btnView"})
        Control<QPushButton>(n)->setEnabled(false);
    Control<QPushButton>("btnStop")->setEnabled(true);
    if (FResults) FResults->Clear();
}

void TConvertDlg::EndConvert() {
    FConverting = false;
    for (const char* n : {"btnBack", "btnClose", "btnSaveConfig", "btnView"}) Control<QPushButton>(n)->setEnabled(true);
    Control<QPushButton>("btnStop")->setEnabled(false);
}

// Close is enabled at once so the user can leave before EndConvert; Back, Save Session and View
// stay disabled until then.
void TConvertDlg::Stop() {
    if (OnStop) OnStop();
    Control<QPlainTextEdit>("memOutput")->appendPlainText("Stopped");
    Control<QPushButton>("btnClose")->setEnabled(true);
}
