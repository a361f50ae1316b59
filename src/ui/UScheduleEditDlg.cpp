/*
 * Builds a dialog in which each control change calls Update, which takes the expression from
 * Schedule() and shows either its next five run times or the error that TCronSchedule::Check
 * reports. SetTask maps a stored expression back to one of the four forms with three patterns and
 * falls back to the typed cron field. Validate runs on OK and stores FTask only when the name, the
 * schedule and the script all pass, so Task() holds either the task given to SetTask or the last
 * one that passed validation.
 */
#include "ui/UScheduleEditDlg.h"

#include "platform/UCronSchedule.h"
#include "platform/UFolders.h"
#include "platform/UText.h"
#include "ui/UDBLogonForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <ctime>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The array is indexed by cron day-of-week number, where 0 is Sunday, and matches the FDays
// indexes.
const char* const DayCaptions[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

}  // namespace

// Takes seconds since the epoch and converts them to local time with localtime_r. The result is
// written into a 40-character buffer, which the fixed-length format fits into.
std::string RunTimeText(long long time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %a %H:%M", &tm);
    return buf;
}

TScheduleEditDlg::TScheduleEditDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("dlgScheduleEdit");
    setWindowTitle("Scheduled Task");
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    FName = new QLineEdit(this);
    FName->setObjectName("edtTaskName");
    form->addRow("Task &Name", FName);
    auto* scriptRow = new QHBoxLayout;
    FScript = new QLineEdit(this);
    FScript->setObjectName("edtScript");
    auto* browse = new QToolButton(this);
    browse->setObjectName("btnScript");
    browse->setText("...");
    scriptRow->addWidget(FScript, 1);
    scriptRow->addWidget(browse);
    auto* scriptLabel = new QLabel("&Script", this);
    scriptLabel->setBuddy(FScript);
    form->addRow(scriptLabel, scriptRow);
    top->addLayout(form);

    auto* box = new QGroupBox("Schedule", this);
    box->setObjectName("grpSchedule");
    auto* grid = new QGridLayout(box);
    // The group makes the four radio buttons mutually exclusive. Its buttonToggled signal also
    // drives Update.
    auto* group = new QButtonGroup(box);
    auto radio = [&](const char* name, const char* text, int row) {
        auto* r = new QRadioButton(text, box);
        r->setObjectName(name);
        group->addButton(r);
        grid->addWidget(r, row, 0);
        return r;
    };
    FDaily = radio("rbDaily", "&Daily at", 0);
    FDailyTime = new QTimeEdit(QTime(2, 0), box);
    FDailyTime->setObjectName("tedDailyTime");
    FDailyTime->setDisplayFormat("HH:mm");
    grid->addWidget(FDailyTime, 0, 1, Qt::AlignLeft);
    FWeekly = radio("rbWeekly", "&Weekly on", 1);
    auto* days = new QHBoxLayout;
    for (int d = 0; d < 7; ++d) {
        // Monday first, as a week is read here.
        const int day = (d + 1) % 7;
        FDays[day] = new QCheckBox(DayCaptions[day], box);
        FDays[day]->setObjectName(QString("chk") + DayCaptions[day]);
        days->addWidget(FDays[day]);
    }
    // Monday is checked by default, so a new weekly schedule is never empty.
    FDays[1]->setChecked(true);
    grid->addLayout(days, 1, 1);
    FWeeklyTime = new QTimeEdit(QTime(2, 0), box);
    FWeeklyTime->setObjectName("tedWeeklyTime");
    FWeeklyTime->setDisplayFormat("HH:mm");
    grid->addWidget(new QLabel("at", box), 1, 2);
    grid->addWidget(FWeeklyTime, 1, 3);
    FEvery = radio("rbEvery", "&Every", 2);
    auto* every = new QHBoxLayout;
    FMinutes = new QSpinBox(box);
    FMinutes->setObjectName("spnMinutes");
    // The range is 1 to 59 because the step restarts at each full hour. For example, 25 runs at
    // :00, :25 and :50.
    FMinutes->setRange(1, 59);
    FMinutes->setValue(30);
    every->addWidget(FMinutes);
    every->addWidget(new QLabel("minutes (counted from each full hour)", box));
    every->addStretch(1);
    grid->addLayout(every, 2, 1, 1, 3);
    FCron = radio("rbCron", "&Cron expression", 3);
    FExpression = new QLineEdit(box);
    FExpression->setObjectName("edtCron");
    FExpression->setPlaceholderText("minute hour day-of-month month day-of-week");
    grid->addWidget(FExpression, 3, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    FDaily->setChecked(true);
    top->addWidget(box);

    FScheduleText = new QLabel(this);
    FScheduleText->setObjectName("lblSchedule");
    FScheduleText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(FScheduleText);
    auto* next = new QLabel("Next runs", this);
    top->addWidget(next);
    FNextRuns = new QPlainTextEdit(this);
    FNextRuns->setObjectName("memNextRuns");
    FNextRuns->setReadOnly(true);
    FNextRuns->setMaximumHeight(110);
    top->addWidget(FNextRuns);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("btnCancel");
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);

    // Every edit recomputes the expression text and the run list, so the labels always describe
    // the controls.
    auto update = [this] { Update(); };
    connect(group, &QButtonGroup::buttonToggled, this, update);
    connect(FDailyTime, &QTimeEdit::timeChanged, this, update);
    connect(FWeeklyTime, &QTimeEdit::timeChanged, this, update);
    for (QCheckBox* c : FDays) connect(c, &QCheckBox::toggled, this, update);
    connect(FMinutes, &QSpinBox::valueChanged, this, update);
    connect(FExpression, &QLineEdit::textChanged, this, update);
    connect(browse, &QToolButton::clicked, this, [this] {
        QFileDialog dialog(this, "Script", FScript->text(), "Shell scripts (*.sh);;All files (*)");
        dialog.setObjectName("dlgScript");
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            FScript->setText(dialog.selectedFiles().first());
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // The dialog is accepted only after Validate succeeds, so Task() holds the checked task.
        if (Validate()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // This first Update fills the labels for the default daily run at 02:00.
    Update();
    resize(560, 420);
}

void TScheduleEditDlg::SetTask(const TScheduledTask& task) {
    FTask = task;
    FName->setText(Q(task.Name));
    FScript->setText(Q(task.Script));
    const QString s = Q(TrimText(task.Schedule));
    static const QRegularExpression daily(R"(^(\d{1,2}) (\d{1,2}) \* \* \*$)");
    static const QRegularExpression weekly(R"(^(\d{1,2}) (\d{1,2}) \* \* ([0-6](-[0-6])?(,[0-6](-[0-6])?)*)$)");
    static const QRegularExpression every(R"(^\*/(\d{1,2}) \* \* \* \*$)");
    QRegularExpressionMatch m;
    std::string error;
    // Check gates the plain forms. An expression that cron would refuse, such as minute 75 (which
    // matches \d{1,2}), opens as typed in the cron field and shows its error, instead of being
    // forced into a time edit.
    const bool valid = TCronSchedule::Check(task.Schedule, error);
    if (valid && (m = daily.match(s)).hasMatch()) {
        // Capture 1 is the minute and capture 2 the hour, while QTime takes the hour first. For
        // example, "30 2 * * *" gives 02:30.
        FDailyTime->setTime(QTime(m.captured(2).toInt(), m.captured(1).toInt()));
        FDaily->setChecked(true);
    } else if (valid && (m = weekly.match(s)).hasMatch()) {
        for (QCheckBox* c : FDays) c->setChecked(false);
        // For example, "1-3,5" splits into "1-3" and "5". The loop runs from 1 to 3 and from 5 to
        // 5, which checks Mon, Tue, Wed and Fri. A single day splits into one element, so its
        // front and back are the same.
        for (const QString& part : m.captured(3).split(',')) {
            const QStringList ends = part.split('-');
            for (int d = ends.front().toInt(); d <= ends.back().toInt(); ++d) FDays[d]->setChecked(true);
        }
        FWeeklyTime->setTime(QTime(m.captured(2).toInt(), m.captured(1).toInt()));
        FWeekly->setChecked(true);
    } else if (valid && (m = every.match(s)).hasMatch() && m.captured(1).toInt() >= 1) {
        FMinutes->setValue(m.captured(1).toInt());
        FEvery->setChecked(true);
    } else if (!s.isEmpty()) {
        FExpression->setText(s);
        FCron->setChecked(true);
    }
    Update();
}

std::string TScheduleEditDlg::Schedule() const {
    if (FDaily->isChecked()) return TCronSchedule::Daily(FDailyTime->time().hour(), FDailyTime->time().minute());
    // Bit d stands for cron day d. For example, Mon and Fri give 2 + 32 = 34. No checked day gives
    // an empty string, which Update and Validate treat as "check a day".
    if (FWeekly->isChecked()) {
        unsigned days = 0;
        for (int d = 0; d < 7; ++d)
            if (FDays[d]->isChecked()) days |= 1u << d;
        if (days == 0) return "";
        return TCronSchedule::Weekly(days, FWeeklyTime->time().hour(), FWeeklyTime->time().minute());
    }
    if (FEvery->isChecked()) return TCronSchedule::EveryMinutes(FMinutes->value());
    // The cron form returns the typed text, trimmed but not checked here.
    return TrimText(S(FExpression->text()));
}

void TScheduleEditDlg::Update() {
    const std::string schedule = Schedule();
    FScheduleText->setText("Cron expression: " + Q(schedule));
    std::string error;
    // This clears the red colour left by an earlier error.
    FNextRuns->setStyleSheet({});
    if (schedule.empty()) {
        // The day hint appears only in the weekly form; an empty cron field simply shows nothing.
        FNextRuns->setPlainText(FWeekly->isChecked() ? "Please check at least one day." : "");
        return;
    }
    if (!TCronSchedule::Check(schedule, error)) {
        FNextRuns->setPlainText(Q(error));
        FNextRuns->setStyleSheet("color: red");
        return;
    }
    QStringList lines;
    // These are the next five runs counted from the current time.
    for (const std::time_t t : TCronSchedule::Parse(schedule).NextRuns(std::time(nullptr), 5))
        lines << Q(RunTimeText(t));
    FNextRuns->setPlainText(lines.join('\n'));
}

void TScheduleEditDlg::Refuse(const QString& text, QWidget* focus) {
    ShowMessageBox(this, "Scheduled Task", text, true);
    if (focus) focus->setFocus();
}

// The checks run in order: name, empty schedule, cron validity, then the script file. Each refusal
// shows a message and focuses the control at fault. FTask changes only when every check passes.
bool TScheduleEditDlg::Validate() {
    const std::string name = TrimText(S(FName->text()));
    const std::string script = TrimText(S(FScript->text()));
    const std::string schedule = Schedule();
    if (name.empty()) {
        Refuse("Please enter the task's name.", FName);
        return false;
    }
    if (schedule.empty()) {
        Refuse("Please check at least one day.", FDays[1]);
        return false;
    }
    std::string error;
    if (!TCronSchedule::Check(schedule, error)) {
        Refuse(Q("Invalid schedule \"" + schedule + "\": " + error), FExpression);
        return false;
    }
    // The script must exist as a file when the dialog is saved.
    if (script.empty() || !FileExists(script)) {
        Refuse(script.empty() ? "Please choose the script the task runs."
                              : Q("The script \"" + script + "\" does not exist."),
               FScript);
        return false;
    }
    FTask = {name, schedule, script};
    return true;
}
