/*
 * Runs the session save dialog. Prepare loads a request's title, file name, filter and extension,
 * and clears the previous answer. OK or the batch button then complete and check the name through
 * ValidateFileName, and only after that record the answer and accept. Any other close resets the
 * answer in done, so ShowSessionSaveDialog returns a confirmed answer only after a name has passed
 * the checks.
 */
#include "ui/USessionSaveDlg.h"

#include "platform/UFolders.h"
#include "platform/UText.h"
#include "ui/UDBLogonForm.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// "Text|*.ext" as Qt writes a filter: "Text (*.ext)".
QString QtFilter(const std::string& filter) {
    // Only the first '|' splits the filter: "Session|*.ses" becomes "Session (*.ses)", and a
    // filter with no '|' passes through unchanged.
    const size_t bar = filter.find('|');
    if (bar == std::string::npos) return Q(filter);
    return Q(filter.substr(0, bar) + " (" + filter.substr(bar + 1) + ")");
}

}  // namespace

TSessionSaveDlg::TSessionSaveDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("dlgSessionSave");
    setWindowTitle("Save Session");
    auto* top = new QVBoxLayout(this);
    FDescription = new QLabel(this);
    FDescription->setObjectName("lblSessionDesc");
    FDescription->setWordWrap(true);
    top->addWidget(FDescription);
    auto* label = new QLabel("Session &File", this);
    label->setObjectName("lblSessionFile");
    top->addWidget(label);
    auto* row = new QHBoxLayout;
    FFileName = new QLineEdit(this);
    FFileName->setObjectName("edtSessionFile");
    label->setBuddy(FFileName);
    auto* browse = new QToolButton(this);
    browse->setObjectName("btnSessionFile");
    browse->setText("...");
    row->addWidget(FFileName, 1);
    row->addWidget(browse);
    top->addLayout(row);
    top->addStretch(1);
    auto* buttons = new QHBoxLayout;
    auto* batch = new QPushButton("Save && Make Batch File", this);
    batch->setObjectName("btnSaveAndBatch");
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("btnCancel");
    buttons->addWidget(batch);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(browse, &QToolButton::clicked, this, [this] { Browse(); });
    connect(ok, &QPushButton::clicked, this, [this] { Confirm(false); });
    connect(batch, &QPushButton::clicked, this, [this] { Confirm(true); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 170);
}

void TSessionSaveDlg::Prepare(const TSessionManager::TSaveDialogRequest& request) {
    FRequest = request;
    FAnswer = {};
    FDescription->setText(Q(request.Title));
    FFileName->setText(Q(request.FileName));
}

std::string TSessionSaveDlg::CompleteFileName(const std::string& typed, const std::string& defaultExt) {
    std::string name = TrimText(typed);
    // An all-blank name comes back empty; ValidateFileName refuses that case before calling here.
    if (name.empty()) return name;
    // Only a leading "~/" is expanded, and only when HOME is set and not empty: with HOME
    // "/home/u", "~/s.ses" becomes "/home/u/s.ses".
    if (name.compare(0, 2, "~/") == 0) {
        const char* home = std::getenv("HOME");
        if (home && *home) name = std::string(home) + name.substr(1);
    }
    // A name with no '/' counts as bare: "my session" becomes "my_session" inside the program's
    // folder under the documents folder, so after this step every name contains a '/'.
    if (name.find('/') == std::string::npos) {
        for (char& c : name)
            if (c == ' ') c = '_';
        name = DocumentsFolder() + "Brindlemoor/" + name;
    }
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    // An extension is added when the last dot is missing, lies in a folder name, or starts the
    // file name. With extension "ses", ".../report" becomes ".../report.ses" and ".../.cfg"
    // becomes ".../.cfg.ses", but ".../old.txt" is kept as it is.
    if (!defaultExt.empty() && (dot == std::string::npos || dot <= slash + 1)) name += "." + defaultExt;
    return name;
}

void TSessionSaveDlg::Refuse(const QString& text) {
    ShowMessageBox(this, "Save Session", text, true);
    FFileName->setFocus();
}

bool TSessionSaveDlg::ValidateFileName() {
    if (TrimText(S(FFileName->text())).empty()) {
        Refuse("Please choose/enter Sessoin file.");
        return false;
    }
    const std::string name = CompleteFileName(S(FFileName->text()), FRequest.DefaultExt);
    // The completed name is written back into the edit, so the user sees it and Confirm reads this
    // form.
    FFileName->setText(Q(name));
    const size_t slash = name.find_last_of('/');
    const std::string folder = name.substr(0, slash + 1);
    // Only the program's own documents subfolder is created when missing; a missing folder
    // anywhere else makes the create below fail with the system's reason.
    const bool inDocuments = folder == DocumentsFolder() + "Brindlemoor/";
    if (inDocuments && !DirectoryExists(folder)) ForceDirectories(folder);
    if (!FileExists(name)) {
        // O_EXCL makes the create fail rather than open a file that appeared after the check; on
        // success an empty file is left behind.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 || ::close(fd) != 0) {
            // errno is saved at once, before Refuse runs message-box code that could change it.
            const int error = errno;
            Refuse(Q("Can not create Session file \"" + name + "\": " + std::strerror(error) +
                     ", please select another file."));
            return false;
        }
    }
    return true;
}

void TSessionSaveDlg::Confirm(bool makeBatchFile) {
    if (!ValidateFileName()) return;
    FAnswer.Confirmed = true;
    FAnswer.FileName = S(FFileName->text());
    FAnswer.MakeBatchFile = makeBatchFile;
    accept();
}

void TSessionSaveDlg::done(int result) {
    // Any close other than accept, including Cancel and Escape, drops the answer, so a rejected
    // dialog never reports a confirmed one.
    if (result != QDialog::Accepted) FAnswer = {};
    QDialog::done(result);
}

void TSessionSaveDlg::Browse() {
    QFileDialog dialog(this, "Save Session", FFileName->text(), QtFilter(FRequest.FileFilter));
    dialog.setObjectName("dlgSaveSession");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(Q(FRequest.DefaultExt));
    // The Qt-drawn file dialog is always used, never the platform's own.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // A dialog accepted with no selected file leaves the typed name unchanged.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        FFileName->setText(dialog.selectedFiles().first());
}

TSessionManager::TSaveDialogAnswer ShowSessionSaveDialog(QWidget* parent,
                                                         const TSessionManager::TSaveDialogRequest& request) {
    TSessionSaveDlg dlg(parent);
    dlg.Prepare(request);
    // Answer is read after exec returns; it is empty unless OK or the batch button passed
    // validation.
    dlg.exec();
    return dlg.Answer();
}
