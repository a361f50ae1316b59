// The session save dialog: the session's description, the session file name
// with a browse button, and OK, Cancel and "Save && Make Batch File". OK and
// the batch button first complete and check the name: a bare name (no
// folder) has its blanks made "_" and goes into the folder "Brindlemoor" of
// the user's documents folder (created when missing), a name without
// extension gets the session kind's one, "~/" means the home folder; a file
// that does not exist yet is created empty as a test, and a name that
// cannot be created is refused with the system's reason. The dialog itself
// saves nothing: its answer goes to the session manager.
#pragma once

#include "session/USessionManager.h"

#include <QDialog>

class QLabel;
class QLineEdit;

class TSessionSaveDlg : public QDialog {
public:
    explicit TSessionSaveDlg(QWidget* parent = nullptr);

    void Prepare(const TSessionManager::TSaveDialogRequest& request);
    TSessionManager::TSaveDialogAnswer Answer() const { return FAnswer; }
    // Completes the name in the edit and checks it; shows what is wrong.
    bool ValidateFileName();

    // The completed form of a typed name (step one of ValidateFileName).
    static std::string CompleteFileName(const std::string& typed, const std::string& defaultExt);

    // Closing other than by OK or the batch button answers "not saved".
    void done(int result) override;

private:
    void Confirm(bool makeBatchFile);
    void Browse();
    void Refuse(const QString& text);

    QLabel* FDescription = nullptr;
    QLineEdit* FFileName = nullptr;
    TSessionManager::TSaveDialogRequest FRequest;
    TSessionManager::TSaveDialogAnswer FAnswer;
};

// Shows the dialog modally for the request and returns its answer.
TSessionManager::TSaveDialogAnswer ShowSessionSaveDialog(QWidget* parent,
                                                         const TSessionManager::TSaveDialogRequest& request);
