// The editor of one scheduled task: its name, the script it runs, and the
// schedule as one of four forms (daily at a time, weekly on chosen days at a
// time, every N minutes, or a cron expression typed as cron reads it), with
// the resulting expression and the next run times shown as the user edits.
// OK refuses an expression cron would refuse (or that never runs), an empty
// name and a script that does not exist, naming the reason; the task is
// then in Task().
#pragma once

#include "platform/UCrontabFile.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

class TScheduleEditDlg : public QDialog {
public:
    explicit TScheduleEditDlg(QWidget* parent = nullptr);

    // Shows the task in the controls; a schedule of one of the plain forms
    // opens in that form, any other as a cron expression.
    void SetTask(const TScheduledTask& task);
    TScheduledTask Task() const { return FTask; }
    // The expression the controls describe now.
    std::string Schedule() const;
    // Checks the controls; true (and Task() set) when they can be saved.
    bool Validate();

private:
    void Update();
    void Refuse(const QString& text, QWidget* focus);

    QLineEdit* FName = nullptr;
    QLineEdit* FScript = nullptr;
    QRadioButton* FDaily = nullptr;
    QRadioButton* FWeekly = nullptr;
    QRadioButton* FEvery = nullptr;
    QRadioButton* FCron = nullptr;
    QTimeEdit* FDailyTime = nullptr;
    QTimeEdit* FWeeklyTime = nullptr;
    QCheckBox* FDays[7] = {};
    QSpinBox* FMinutes = nullptr;
    QLineEdit* FExpression = nullptr;
    QLabel* FScheduleText = nullptr;
    QPlainTextEdit* FNextRuns = nullptr;
    TScheduledTask FTask;
};

// "yyyy-mm-dd ddd hh:mm" of a run time in local time.
std::string RunTimeText(long long time);
