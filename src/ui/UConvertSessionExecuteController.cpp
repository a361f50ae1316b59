/*
 * Runs a convert session on the window thread and mirrors its progress on the convert page.
 * TDisplay keeps the latest progress figures and TBox queues report lines, both until Flush writes
 * them to the widgets. TResults forwards set progress to a batch outputer and writes one
 * results-grid row per item directly. Execute flushes before the run, then from the converter's
 * ProcessMessages hook at most every ProcessEventsIntervalMs, and again after the run even when it
 * throws. SetSession must come before Execute.
 */
#include "ui/UConvertSessionExecuteController.h"

#include "db/UDBLogon.h"
#include "engine/UConvertSessionExecutor.h"
#include "engine/UGridDataConverter.h"
#include "engine/UProgressBatchOutputer.h"
#include "engine/UProgressConvertOutputer.h"
#include "engine/UProgressMonitor.h"
#include "session/UConvertMiscOptions.h"
#include "session/UConvertSession.h"
#include "ui/UGridModel.h"
#include "ui/UWizardDlg.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

#include <vector>

// The bar and three labels, written from the last figures on Flush.
class TConvertSessionExecuteController::TDisplay : public TProgressDisplay {
public:
    TDisplay(QProgressBar* bar, QLabel* message, QLabel* percent, QLabel* notify)
        : FBar(bar), FMessage(message), FPercent(percent), FNotify(notify) {}
    void Prepare() override {
        // The notify label, which shows the error text, is drawn in blue.
        QPalette p = FNotify->palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        FNotify->setPalette(p);
    }
    int64_t BarMax() const override { return FMax; }
    void SetBarMax(int64_t max) override { FMax = max; }
    void SetBarPosition(int64_t position) override { FPosition = position; }
    std::string StatusText() const override { return FStatus; }
    void SetStatusText(const std::string& text) override { FStatus = text; }
    void SetPercentText(const std::string& text) override { FPercentText = text; }
    void SetErrorText(const std::string& text) override { FError = text; }
    void Flush() {
        // The bar counts in a range an int holds.
        const double scale = FMax > 1000000 ? double(FMax) / 1000000 : 1;
        FBar->setRange(0, int(double(FMax) / scale));
        // The position is capped at the maximum so an overrun never shows beyond the full bar.
        FBar->setValue(int(double(std::min(FPosition, FMax)) / scale));
        FMessage->setText(Q(FStatus));
        FMessage->setToolTip(Q(FStatus));
        FPercent->setText(Q(FPercentText));
        FNotify->setText(Q(FError));
        FNotify->setToolTip(Q(FError));
    }

private:
    QProgressBar* FBar;
    QLabel *FMessage, *FPercent, *FNotify;
    int64_t FMax = 0, FPosition = 0;
    std::string FStatus, FPercentText, FError;
};

// The output box; lines wait for the next Flush.
class TConvertSessionExecuteController::TBox : public TOutputBox {
public:
    explicit TBox(QPlainTextEdit* edit) : FEdit(edit) {}
    // Queued lines are dropped as well, so lines added before a clear never appear after it.
    void Clear() override {
        FPending.clear();
        FEdit->clear();
    }
    void AddLine(const std::string& text) override { FPending.push_back(text); }
    void Flush() {
        for (const std::string& l : FPending) FEdit->appendPlainText(Q(l));
        FPending.clear();
    }

private:
    QPlainTextEdit* FEdit;
    std::vector<std::string> FPending;
};

// The item progress of a set plus one result row per item.
class TConvertSessionExecuteController::TResults : public TBatchOutputer {
public:
    // The set's progress goes to the batch display and is counted in tables.
    TResults(TGridModel* grid, TProgressDisplay* display) : FGrid(grid) {
        Progress.Monitor.Bind(display);
        Progress.Monitor.UnitWord = "tables";
    }
    TProgressBatchOutputer Progress;
    void SetItemName(const std::string& name) override {
        Progress.SetItemName(name);
        // Each item name adds a row, and the later status, count and destination calls fill that
        // row; with no grid, only the progress is kept.
        if (FGrid) FRow = FGrid->AddRow({Q(name), "", "", ""});
    }
    void SetStatus(const std::string& outcome) override {
        Progress.SetStatus(outcome);
        Cell(1, outcome);
    }
    void SetCount(int64_t rows) override {
        Progress.SetCount(rows);
        Cell(2, std::to_string(rows));
    }
    void SetDest(const std::string& name) override {
        Progress.SetDest(name);
        Cell(3, name);
    }
    void Start() override {
        Progress.Start();
        // Forgetting the row means cell updates arriving before the first item name are dropped.
        FRow = -1;
        if (FGrid) FGrid->Clear();
    }
    void SetItemCount(int64_t count) override { Progress.SetItemCount(count); }
    void Finish(int64_t totalRows) override { Progress.Finish(totalRows); }
    void Message(const std::string& text) override { Progress.Message(text); }

private:
    // The columns are 1 for the outcome, 2 for the row count and 3 for the destination; column 0
    // holds the item name set by AddRow.
    void Cell(int column, const std::string& text) {
        if (FGrid && FRow >= 0) FGrid->SetCell(FRow, column, Q(text));
    }
    TGridModel* FGrid;
    int FRow = -1;
};

TConvertSessionExecuteController::TConvertSessionExecuteController(TWizardDlg* page, TGridModel* results,
                                                                   const TWizardSides& sides)
    : FPage(page), FSides(sides) {
    FOutputer = std::make_unique<TProgressConvertOutputer>();
    FExecutor = std::make_unique<TConvertSessionExecutor>();
    FDisplay = std::make_unique<TDisplay>(page->Control<QProgressBar>("pbConvert"), page->Control<QLabel>("lblMessage"),
                                          page->Control<QLabel>("lblPercent"), page->Control<QLabel>("lblNotify"));
    FBox = std::make_unique<TBox>(page->Control<QPlainTextEdit>("memOutput"));
    // LenientControl allows the set bar to be missing; without it, the page runs with no batch
    // outputer and no results rows.
    if (auto* bar = page->LenientControl<QProgressBar>("pbBatch")) {
        FBatchDisplay = std::make_unique<TDisplay>(bar, page->Control<QLabel>("lblBatchMessage"),
                                                   page->Control<QLabel>("lblBatchPercent"),
                                                   page->Control<QLabel>("lblBatchNotify"));
        FBatch = std::make_unique<TResults>(results, FBatchDisplay.get());
        FExecutor->SetBatchOutputer(FBatch.get());
    }
    FOutputer->Bind(FDisplay.get(), FBox.get());
    FExecutor->SetOutputer(FOutputer.get());
}

TConvertSessionExecuteController::~TConvertSessionExecuteController() = default;

void TConvertSessionExecuteController::SetSession(TConvertSession* session) {
    FSession = session;
    FExecutor->SetSession(session);
}

void TConvertSessionExecuteController::Flush() {
    FDisplay->Flush();
    if (FBatchDisplay) FBatchDisplay->Flush();
    FBox->Flush();
}

bool TConvertSessionExecuteController::Execute() {
    // A side that has a logon must still be connected; a side without a logon is not checked.
    if (FSides.Source.Logon && !FSides.Source.Logon->CheckConnection()) {
        Message(FPage, "The source database is not connected; log on again.");
        return false;
    }
    if (FSides.Dest.Logon && !FSides.Dest.Logon->CheckConnection()) {
        Message(FPage, "The target database is not connected; log on again.");
        return false;
    }
    // FSession is dereferenced here, so SetSession must have been called first.
    FOutputer->LogFileName = FSession->MiscOptions->LogFile;
    FOutputer->Clear();
    FOutputer->Output("Converting...");
    Flush();
    double last = TickCountMs();
    // The hook captures last by reference and is valid only while Execute runs, which is why it is
    // set back to null on both exits.
    FExecutor->Converter->ProcessMessages = [this, &last] {
        const double now = TickCountMs();
        // With the 50 ms interval, a loop that calls this every row still flushes and processes
        // events at most about twenty times a second.
        if (now - last < ProcessEventsIntervalMs) return;
        Flush();
        // Processing events is what lets a Stop click reach Stop during the run, while FRunning is
        // true.
        QApplication::processEvents();
        if (OnProcessEvents) OnProcessEvents();
        last = TickCountMs();
    };
    FRunning = true;
    bool ok = false;
    try {
        // A run that returns true but had an item fail still yields false.
        ok = FExecutor->Execute() && FExecutor->AllSucceeded();
    } catch (...) {
        FRunning = false;
        FExecutor->Converter->ProcessMessages = nullptr;
        Flush();
        // The exception is rethrown after the state is reset and the last figures are shown.
        throw;
    }
    FRunning = false;
    FExecutor->Converter->ProcessMessages = nullptr;
    Flush();
    return ok;
}

void TConvertSessionExecuteController::Stop() {
    // Outside a run, Stop does nothing.
    if (!FRunning) return;
    FExecutor->Stop();
    Flush();
}
