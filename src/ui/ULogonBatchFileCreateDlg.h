// The batch-file dialog ("Create Batch File"): the source and target
// connections (their descriptions and parameter texts, passwords shown as
// six asterisks), the session, log and batch (shell script) file names, and
// OK, Cancel and "Create && Schedule Task". OK and the schedule button check
// the logon options and the names, write the logon sections into the session
// file and the script beside it; then OK shows that the file was created and
// opens it in the desktop's text editor, the schedule button opens the
// scheduled tasks window with a new task for it. Every failure is shown and
// leaves the dialog open.
#pragma once

#include "session/UBatchOptions.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;

class TLogonBatchFileCreateDlg : public QDialog {
public:
    TLogonBatchFileCreateDlg(TLogonBatchOptions& options, std::string program, QWidget* parent = nullptr);

    // Fills the panels from the logon options and, with a session file, the
    // three names (log and script beside it).
    void Prepare(const std::string& sessionFile);
    // OK (schedule false) or "Create && Schedule Task"; true when written.
    bool Create(bool schedule);

    // The program the script runs.
    std::string Program;
    // Opens the written script for editing; by default the desktop's editor.
    std::function<void(const std::string& script)> OnOpenScript;
    // Schedules the written script; by default the scheduled tasks window.
    std::function<void(const std::string& script)> OnSchedule;

private:
    void Browse(QLineEdit* edit, const QString& title, const QString& filter, const QString& suffix, bool save);

    TLogonBatchOptions& FOptions;
    QLabel* FSourceType = nullptr;
    QLabel* FSourceParams = nullptr;
    QLabel* FDestType = nullptr;
    QLabel* FDestParams = nullptr;
    QLineEdit* FSessionFile = nullptr;
    QLineEdit* FLogFile = nullptr;
    QLineEdit* FBatchFile = nullptr;
};
