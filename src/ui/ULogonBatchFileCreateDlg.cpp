/*
 * Builds the batch-file dialog in code and does its work. Prepare fills the two connection panels
 * and, given a session file, derives the log and script names from it. The "..." buttons pick
 * files through a non-native file dialog. OK and the schedule button call Create, which copies the
 * trimmed names into the shared options, validates them, saves the logon sections and writes the
 * script. The dialog closes only when Create returns true. The two callbacks set in the
 * constructor open or schedule the written script, and a caller can replace them before the dialog
 * runs.
 */
#include "ui/ULogonBatchFileCreateDlg.h"

#include "db/UDBLogonOption.h"
#include "platform/UText.h"
#include "ui/UDBLogonForm.h"
#include "ui/UScheduledTasksDlg.h"
#include "ui/UUserGuide.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Filter for the batch file browser; a typed name without a suffix gets "sh" added.
const char* const ScriptFilter = "Shell scripts (*.sh)";

}  // namespace

// The options are held by reference, so the caller's object must outlive the dialog and receives
// every change Create makes.
TLogonBatchFileCreateDlg::TLogonBatchFileCreateDlg(TLogonBatchOptions& options, std::string program, QWidget* parent)
    : QDialog(parent), Program(std::move(program)), FOptions(options) {
    setObjectName("dlgCreateBatchFile");
    setWindowTitle("Create Batch File");
    auto* top = new QVBoxLayout(this);
    // Adds one group box with a word-wrapped type label above a mouse-selectable parameter label.
    // It hands both labels back through the reference arguments, so the matching members are set
    // when it returns.
    auto panel = [&](const char* name, const char* title, const char* typeName, const char* paramsName, QLabel*& type,
                     QLabel*& params) {
        auto* box = new QGroupBox(title, this);
        box->setObjectName(name);
        auto* v = new QVBoxLayout(box);
        type = new QLabel(box);
        type->setObjectName(typeName);
        type->setWordWrap(true);
        params = new QLabel(box);
        params->setObjectName(paramsName);
        params->setWordWrap(true);
        params->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(type);
        v->addWidget(params);
        top->addWidget(box);
    };
    // The source panel goes above the target panel because each call appends to the vertical
    // layout.
    panel("pnlSourceDB", "Source DB", "lblSourceDBType", "lblSourceDBOptionString", FSourceType, FSourceParams);
    panel("pnlDestDB", "Target DB", "lblDestDBType", "lblDestDBOptionString", FDestType, FDestParams);

    auto* grid = new QGridLayout;
    // Lays out one caption, edit and "..." button row in the grid. The click lambda captures the
    // edit pointer and the settings by value because it outlives this call. The browse title is
    // the caption without its mnemonic, so "&Log File" becomes "Log File".
    auto fileRow = [&](int row, const char* caption, const char* editName, const char* buttonName, QLineEdit*& edit,
                       const QString& filter, const QString& suffix, bool save) {
        auto* label = new QLabel(caption, this);
        edit = new QLineEdit(this);
        edit->setObjectName(editName);
        label->setBuddy(edit);
        auto* browse = new QToolButton(this);
        browse->setObjectName(buttonName);
        browse->setText("...");
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(browse, row, 2);
        QLineEdit* e = edit;
        const QString title = QString(caption).remove('&');
        connect(browse, &QToolButton::clicked, this,
                [this, e, title, filter, suffix, save] { Browse(e, title, filter, suffix, save); });
    };
    // The session file must already exist (open mode, no default suffix). The log and script rows
    // are save targets that get "log" or "sh" appended when the chosen name has no suffix.
    fileRow(0, "&Session File", "edtSessionFile", "btnSessionFile", FSessionFile,
            "Session files (*.uld *.ulq *.uls *.ula);;All files (*)", {}, false);
    fileRow(1, "&Log File", "edtLogFile", "btnLogFile", FLogFile, "Log files (*.log);;All files (*)", "log", true);
    fileRow(2, "&Batch File", "edtBatchFile", "btnBatchFile", FBatchFile, ScriptFilter, "sh", true);
    top->addLayout(grid);
    top->addStretch(1);

    auto* buttons = new QHBoxLayout;
    // "&&" shows a single literal ampersand in the button text.
    auto* schedule = new QPushButton("Create && Schedule Task", this);
    schedule->setObjectName("btnCreateSchedule");
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("btnCancel");
    buttons->addWidget(schedule);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    // Both buttons accept the dialog only when Create succeeds; otherwise it stays open behind the
    // message it showed.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (Create(false)) accept();
    });
    connect(schedule, &QPushButton::clicked, this, [this] {
        if (Create(true)) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Default opener: turns the script path into a file URL and asks the desktop to open it,
    // reporting in a message box when that fails.
    OnOpenScript = [this](const std::string& script) {
        if (!OpenDesktopUrl(S(QUrl::fromLocalFile(Q(script)).toString())))
            ShowMessageBox(this, "Create Batch File", "The desktop could not open " + Q(script), true);
    };
    // Default scheduler: hands the script path to the scheduled tasks code with this dialog as
    // parent.
    OnSchedule = [this](const std::string& script) { ScheduleScript(this, script); };
    resize(640, 400);
}

// Clears both labels first, so a side with a null option shows an empty panel. A non-empty
// description gets the side suffix, e.g. "X" becomes "X (Source DB)". The parameter label shows
// the trimmed text that MaskedParamsText builds for the option.
void TLogonBatchFileCreateDlg::Prepare(const std::string& sessionFile) {
    auto show = [](TDBLogonOption* o, const char* side, QLabel* type, QLabel* params) {
        type->clear();
        params->clear();
        if (!o) return;
        const std::string description = o->GetDescription();
        if (!description.empty()) type->setText(Q(description + side));
        params->setText(Q(TrimText(MaskedParamsText(*o))));
    };
    show(FOptions.SourceLogonOption, " (Source DB)", FSourceType, FSourceParams);
    show(FOptions.DestLogonOption, " (Target DB)", FDestType, FDestParams);
    // Without a session file the three name edits keep whatever they already hold.
    if (sessionFile.empty()) return;
    FSessionFile->setText(Q(sessionFile));
    // The log and script names come from TBatchOptions::DeriveFileName on the session path, with
    // the ".log" and ".sh" extensions.
    FLogFile->setText(Q(TBatchOptions::DeriveFileName(sessionFile, ".log")));
    FBatchFile->setText(Q(TBatchOptions::DeriveFileName(sessionFile, ".sh")));
}

// The trimmed edit texts are copied into the options before validation, so a failed check still
// leaves the new names in the caller's options.
bool TLogonBatchFileCreateDlg::Create(bool schedule) {
    FOptions.SessionFile = TrimText(S(FSessionFile->text()));
    FOptions.LogFile = TrimText(S(FLogFile->text()));
    FOptions.BatchFile = TrimText(S(FBatchFile->text()));
    // Validate reports a failure through ErrorText, which is shown; the dialog stays open.
    if (!FOptions.Validate()) {
        ShowMessageBox(this, "Create Batch File", Q(FOptions.ErrorText), true);
        return false;
    }
    // The logon sections are saved before the script is written. An exception from either step is
    // shown and returns false. If only the script write fails, the session file has already been
    // changed.
    try {
        FOptions.SaveLogonOptions();
        FOptions.WriteBatchFile(Program);
    } catch (const std::exception& e) {
        ShowMessageBox(this, "Create Batch File", Q(e.what()), true);
        return false;
    }
    // Scheduling skips the "Created." message. Either callback may be empty, and then that step is
    // simply skipped.
    if (schedule) {
        if (OnSchedule) OnSchedule(FOptions.BatchFile);
    } else {
        ShowMessageBox(this, "Create Batch File", Q("File " + FOptions.BatchFile + " Created."));
        if (OnOpenScript) OnOpenScript(FOptions.BatchFile);
    }
    return true;
}

// Starts in the edit's current text. Only an accepted dialog with at least one selected file
// replaces it; cancelling leaves the edit unchanged.
void TLogonBatchFileCreateDlg::Browse(QLineEdit* edit, const QString& title, const QString& filter,
                                      const QString& suffix, bool save) {
    QFileDialog dialog(this, title, edit->text(), filter);
    dialog.setObjectName("dlgBrowse");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(suffix);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        edit->setText(dialog.selectedFiles().first());
}
