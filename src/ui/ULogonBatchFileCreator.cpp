/*
 * Runs the batch-file dialog over a fresh TLogonBatchOptions that points at this creator's two
 * logon options, and works out which program the script should run.
 */
#include "ui/ULogonBatchFileCreator.h"

#include "ui/ULogonBatchFileCreateDlg.h"

#include <QCoreApplication>

#include <filesystem>

// Reads the /proc/self/exe link, which on Linux names the running executable; when that read
// fails, falls back to Qt's application file path.
std::string TLogonBatchFileCreator::RunningProgram() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return self.string();
    return QCoreApplication::applicationFilePath().toStdString();
}

bool TLogonBatchFileCreator::ShowBatchDialog(const std::string& sessionFile, QWidget* parent) {
    TLogonBatchOptions options;
    options.SourceLogonOption = SourceLogonOption;
    options.DestLogonOption = DestLogonOption;
    // An empty Program means the script runs the running executable.
    TLogonBatchFileCreateDlg dlg(options, Program.empty() ? RunningProgram() : Program, parent);
    dlg.Prepare(sessionFile);
    // The hook runs after Prepare and before exec, so it sees the filled dialog.
    if (OnDialogCreated) OnDialogCreated(dlg);
    return dlg.exec() == QDialog::Accepted;
}
