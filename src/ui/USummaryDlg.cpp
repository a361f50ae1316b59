/*
 * Lays out a wizard summary page in its work area. From top to bottom it holds a read-only
 * description box, an optional two-by-two preview grid, and a grid with the rows to convert, the
 * errors to allow and the log file. The navigation buttons come last. Prepare fills the
 * description from the session. The option controls are not kept in members; they are reached
 * through their object names, so those names must stay as they are.
 */
#include "ui/USummaryDlg.h"

#include "session/UConvertSession.h"
#include "ui/UGridModel.h"
#include "ui/UOpenTableDlg.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>

TSummaryDlg::TSummaryDlg(const char* name, bool preview, QWidget* parent) : TWizardDlg(name, parent) {
    // Creates a label with the given object name, parented to the page.
    auto label = [this](const char* n, const char* text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(n);
        return l;
    };
    Work()->addWidget(label("lbl1", "Summary"));
    auto* summary = new QPlainTextEdit(this);
    summary->setObjectName("memSummary");
    summary->setReadOnly(true);
    Work()->addWidget(summary, 1);
    if (preview) {
        Work()->addWidget(label("Label2", "Preview"));
        FPreview = new TGridModel(this);
        FPreview->SetColumnCount(2);
        FPreview->SetRowCount(2);
        Work()->addWidget(NewTextGrid(this, "grdPreview", FPreview), 1);
    }
    auto* grid = new QGridLayout;
    auto* rows = new QComboBox(this);
    rows->setObjectName("cbbConvertRows");
    rows->addItems({"All", "Part"});
    auto spin = [this](const char* n) {
        auto* s = new QSpinBox(this);
        s->setObjectName(n);
        // Each count box accepts 0 to 2,000,000,000, which fits in a signed 32-bit int.
        s->setRange(0, 2000000000);
        return s;
    };
    QSpinBox* convertRows = spin("edtConvertRows");
    // The row-count box is built hidden, so at first only the "All"/"Part" combo shows on that
    // line.
    convertRows->setVisible(false);
    auto* rowsLine = new QHBoxLayout;
    rowsLine->addWidget(rows);
    rowsLine->addWidget(convertRows);
    rowsLine->addWidget(label("lblSkipRows", "Skip Rows"));
    rowsLine->addWidget(spin("edtSkipRows"));
    rowsLine->addStretch(1);
    grid->addWidget(label("lbl2", "Convert Rows "), 0, 0);
    grid->addLayout(rowsLine, 0, 1);
    auto* errorsLine = new QHBoxLayout;
    errorsLine->addWidget(spin("edtErrorsToAllow"));
    errorsLine->addStretch(1);
    grid->addWidget(label("lblErrorsToAllow", "Errors to allow"), 1, 0);
    grid->addLayout(errorsLine, 1, 1);
    auto* log = new QLineEdit(this);
    log->setObjectName("edtLogFile");
    // The file is chosen with the browse button, not typed.
    log->setReadOnly(true);
    auto* browse = new QToolButton(this);
    browse->setObjectName("btnLogFile");
    browse->setText("...");
    connect(browse, &QToolButton::clicked, this, [this, log] {
        QFileDialog dialog(this, "Log File", log->text(), "Log files (*.log);;All files (*)");
        dialog.setObjectName("dlgLogFile");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A save-mode dialog lets the user pick a log file that does not exist yet. An existing
        // file is taken without an overwrite prompt.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            log->setText(dialog.selectedFiles().first());
    });
    auto* logLine = new QHBoxLayout;
    logLine->addWidget(log, 1);
    logLine->addWidget(browse);
    grid->addWidget(label("Label1", "Log File"), 2, 0);
    grid->addLayout(logLine, 2, 1);
    grid->setColumnStretch(1, 1);
    Work()->addLayout(grid);
    // No pointers to the skip label and box were kept, so they are found by name. findChild
    // returns null if a name does not match the ones given above.
    findChild<QLabel*>("lblSkipRows")->setVisible(false);
    findChild<QSpinBox*>("edtSkipRows")->setVisible(false);
    AddNavigationButtons();
}

void TSummaryDlg::Prepare(TConvertSession& session) {
    Control<QPlainTextEdit>("memSummary")->setPlainText(QString::fromStdString(session.Describe()));
}
