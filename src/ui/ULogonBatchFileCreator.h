// Makes batch files (shell scripts) that replay a session with the logon
// parameters of both sides; refers to (does not own) the two sides' logon
// options. The script runs Program, by default this program's executable.
#pragma once

#include "core/UObject.h"

#include <functional>
#include <string>

class QWidget;
class TDBLogonOption;
class TLogonBatchFileCreateDlg;

class TLogonBatchFileCreator : public TObject {
public:
    BM_CLASS_NAME(TLogonBatchFileCreator)
    TLogonBatchFileCreator(TDBLogonOption* source, TDBLogonOption* dest)
        : SourceLogonOption(source), DestLogonOption(dest) {}
    TDBLogonOption* SourceLogonOption;
    TDBLogonOption* DestLogonOption;
    std::string Program;
    // Called with each dialog before it shows (tests drive it from here).
    std::function<void(TLogonBatchFileCreateDlg&)> OnDialogCreated;

    // The batch-file dialog, modal; with a session file, the names derive
    // from it. True when a script was written.
    bool ShowBatchDialog(const std::string& sessionFile, QWidget* parent = nullptr);

    // The path of the running program.
    static std::string RunningProgram();
};
