// The start-task dialog ("Start a task - Brindlemoor"): the four wizards, the
// four kinds of saved session (each with a drop-down of its recently used
// session files, newest first), "Do not show on start" (written at once as
// the show-on-start flag) and Close. A choice closes the dialog and is left
// in Choice() for the main window to carry out.
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;

class TStartTaskDlg : public QDialog {
public:
    struct TChoice {
        // The main window's action to run ("actTableToTable", ...); empty
        // when a recent session file was chosen or nothing was.
        std::string Action;
        std::string ConvertType;
        std::string SessionFile;
    };

    struct TTaskKind {
        const char* Caption;
        const char* ConvertType;
        const char* WizardAction;
        const char* SessionAction;
        const char* MruKey;
        const char* Name;  // the middle of the controls' names
    };
    static const TTaskKind Kinds[4];

    explicit TStartTaskDlg(QWidget* parent = nullptr);
    const TChoice& Choice() const { return FChoice; }

private:
    void Choose(TChoice choice);

    QCheckBox* FNotShow = nullptr;
    TChoice FChoice;
};
