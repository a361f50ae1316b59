// The scheduled tasks window ("Task Scheduler"): the tasks this program keeps
// in the user's crontab (name, schedule, next run, script) and the next run
// times of the chosen one, with Add, Edit and Remove. Each change reads the
// crontab afresh, changes only the task's own lines and writes it back, so
// the user's other entries stay byte for byte; a failure is shown and
// leaves the crontab as it was.
#pragma once

#include "platform/UCrontabFile.h"
#include "ui/UCrontab.h"

#include <QDialog>

#include <functional>

class QPlainTextEdit;
class QTableWidget;
class TScheduleEditDlg;

class TScheduledTasksDlg : public QDialog {
public:
    explicit TScheduledTasksDlg(QWidget* parent = nullptr);

    TCrontab Crontab;
    // Called with each editor before it shows (tests drive it from here).
    std::function<void(TScheduleEditDlg&)> OnEditorCreated;

    // Reads the crontab into the list; false (and shown) when it fails.
    bool Reload();
    // The editor for a new task; with a script, pre-filled with it.
    void AddTask(const std::string& script = {});
    void EditTask(int row);
    void RemoveTask(int row);
    const std::vector<TScheduledTask>& Tasks() const { return FTasks; }

private:
    // Applies a change to a fresh reading of the crontab and writes it.
    bool Change(const std::function<void(TCrontabFile&)>& change);
    void ShowNextRuns();
    void ShowError(const std::string& text);

    QTableWidget* FGrid = nullptr;
    QPlainTextEdit* FNextRuns = nullptr;
    std::vector<TScheduledTask> FTasks;
};

// The window for a new task that runs `script` (the batch-file dialog's
// "Create && Schedule Task"), modal.
void ScheduleScript(QWidget* parent, const std::string& script);
