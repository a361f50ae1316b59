/*
 * Lists the tasks held in the crontab that Crontab reads, together with each task's next run. Add,
 * Edit and Remove open the editor or ask for confirmation, then go through Change, which reads the
 * crontab afresh, applies the edit to a TCrontabFile, writes its text back and reloads the grid.
 * Exceptions from reading, writing or the edit itself appear as a message box. ScheduleScript
 * opens the list and starts adding a task for a given script as soon as the dialog's event loop
 * runs.
 */
#include "ui/UScheduledTasksDlg.h"

#include "platform/UCronSchedule.h"
#include "ui/UDBLogonForm.h"
#include "ui/UScheduleEditDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <stdexcept>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TScheduledTasksDlg::TScheduledTasksDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("dlgScheduledTasks");
    setWindowTitle("Task Scheduler");
    auto* top = new QVBoxLayout(this);
    auto* hint = new QLabel("Conversions run by cron from your crontab:", this);
    top->addWidget(hint);
    FGrid = new QTableWidget(0, 4, this);
    FGrid->setObjectName("grdTasks");
    FGrid->setHorizontalHeaderLabels({"Name", "Schedule", "Next Run", "Script"});
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->verticalHeader()->hide();
    FGrid->horizontalHeader()->setStretchLastSection(true);
    top->addWidget(FGrid, 1);
    top->addWidget(new QLabel("Next runs of the chosen task", this));
    FNextRuns = new QPlainTextEdit(this);
    FNextRuns->setObjectName("memNextRuns");
    FNextRuns->setReadOnly(true);
    FNextRuns->setMaximumHeight(100);
    top->addWidget(FNextRuns);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* add = button("btnAdd", "&Add...");
    QPushButton* edit = button("btnEdit", "&Edit...");
    QPushButton* remove = button("btnRemove", "&Remove");
    buttons->addStretch(1);
    QPushButton* close = button("btnClose", "&Close");
    top->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] { AddTask(); });
    connect(edit, &QPushButton::clicked, this, [this] { EditTask(FGrid->currentRow()); });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveTask(FGrid->currentRow()); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(FGrid, &QTableWidget::itemSelectionChanged, this, [this] { ShowNextRuns(); });
    connect(FGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { EditTask(row); });
    resize(760, 420);
}

void TScheduledTasksDlg::ShowError(const std::string& text) { ShowMessageBox(this, "Task Scheduler", Q(text), true); }

// The grid is cleared before reading, so a failed read leaves it empty and returns false. The old
// row is clamped into the new list: with row 2 selected and the list now holding 2 tasks, clamp(2,
// 0, 1) selects row 1, and row -1 selects row 0.
bool TScheduledTasksDlg::Reload() {
    const int row = FGrid->currentRow();
    FTasks.clear();
    FGrid->setRowCount(0);
    try {
        FTasks = TCrontabFile(Crontab.Read()).Tasks();
    } catch (const std::exception& e) {
        ShowError(e.what());
        return false;
    }
    const std::time_t now = std::time(nullptr);
    FGrid->setRowCount(static_cast<int>(FTasks.size()));
    for (int r = 0; r < static_cast<int>(FTasks.size()); ++r) {
        const TScheduledTask& t = FTasks[r];
        const auto next = TCronSchedule::Parse(t.Schedule).NextRuns(now, 1);
        // A schedule with no coming run shows an empty Next Run cell.
        const std::string cells[4] = {t.Name, t.Schedule, next.empty() ? "" : RunTimeText(next[0]), t.Script};
        for (int c = 0; c < 4; ++c) FGrid->setItem(r, c, new QTableWidgetItem(Q(cells[c])));
    }
    FGrid->resizeColumnsToContents();
    if (!FTasks.empty()) FGrid->selectRow(std::clamp(row, 0, static_cast<int>(FTasks.size()) - 1));
    ShowNextRuns();
    return true;
}

void TScheduledTasksDlg::ShowNextRuns() {
    const int row = FGrid->currentRow();
    // There may be no current row, for instance when the list is empty, so out-of-range rows just
    // clear the run list.
    if (row < 0 || row >= static_cast<int>(FTasks.size())) {
        FNextRuns->clear();
        return;
    }
    QStringList lines;
    for (const std::time_t t : TCronSchedule::Parse(FTasks[row].Schedule).NextRuns(std::time(nullptr), 5))
        lines << Q(RunTimeText(t));
    FNextRuns->setPlainText(lines.join('\n'));
}

// The crontab is read again here instead of taking FTasks, so lines that other programs changed
// since the last Reload are kept. If anything throws, including the change itself, Write is
// skipped and the crontab stays as it was.
bool TScheduledTasksDlg::Change(const std::function<void(TCrontabFile&)>& change) {
    try {
        TCrontabFile file(Crontab.Read());
        change(file);
        Crontab.Write(file.Text());
    } catch (const std::exception& e) {
        ShowError(e.what());
        return false;
    }
    return Reload();
}

void TScheduledTasksDlg::AddTask(const std::string& script) {
    TScheduleEditDlg editor(this);
    TScheduledTask task;
    task.Script = script;
    // The default name is the script's file name without its extension; for example,
    // "/x/nightly.sh" gives "nightly". The default schedule is daily at 02:00.
    task.Name = script.empty() ? "" : std::filesystem::path(script).stem().string();
    task.Schedule = TCronSchedule::Daily(2, 0);
    editor.SetTask(task);
    if (OnEditorCreated) OnEditorCreated(editor);
    // If saving fails, the same editor opens again with the user's input still in it, so they can
    // retry or cancel.
    while (editor.exec() == QDialog::Accepted) {
        const TScheduledTask added = editor.Task();
        if (Change([&](TCrontabFile& f) { f.Add(added); })) {
            // After a successful change the grid has been reloaded, and the last row is selected.
            FGrid->selectRow(FGrid->rowCount() - 1);
            return;
        }
    }
}

void TScheduledTasksDlg::EditTask(int row) {
    if (row < 0 || row >= static_cast<int>(FTasks.size())) {
        ShowMessageBox(this, "Task Scheduler", "Please choose a task.");
        return;
    }
    // The task is found again by its place among this program's tasks.
    const TScheduledTask before = FTasks[row];
    TScheduleEditDlg editor(this);
    editor.SetTask(before);
    if (OnEditorCreated) OnEditorCreated(editor);
    while (editor.exec() == QDialog::Accepted) {
        const TScheduledTask after = editor.Task();
        // Before replacing, the row must still exist and still hold the same name and script.
        // Otherwise the throw makes Change show the message and write nothing, and the editor
        // opens again.
        if (Change([&](TCrontabFile& f) {
                const auto tasks = f.Tasks();
                if (row >= static_cast<int>(tasks.size()) || tasks[row].Name != before.Name ||
                    tasks[row].Script != before.Script)
                    throw std::runtime_error("The crontab was changed meanwhile; please look at the list again.");
                f.Replace(static_cast<size_t>(row), after);
            }))
            return;
    }
}

void TScheduledTasksDlg::RemoveTask(int row) {
    if (row < 0 || row >= static_cast<int>(FTasks.size())) {
        ShowMessageBox(this, "Task Scheduler", "Please choose a task.");
        return;
    }
    const TScheduledTask before = FTasks[row];
    QMessageBox box(QMessageBox::Question, "Task Scheduler", Q("Remove the task \"" + before.Name + "\"?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName("msgBox");
    if (box.exec() != QMessageBox::Yes) return;
    // The result is not needed here, because Change already shows errors and reloads on success.
    Change([&](TCrontabFile& f) {
        const auto tasks = f.Tasks();
        if (row >= static_cast<int>(tasks.size()) || tasks[row].Name != before.Name ||
            tasks[row].Script != before.Script)
            throw std::runtime_error("The crontab was changed meanwhile; please look at the list again.");
        f.Remove(static_cast<size_t>(row));
    });
}

// If the list cannot be read, nothing is shown. The zero-delay timer runs AddTask only once exec
// has started the event loop, so the editor opens over the visible list.
void ScheduleScript(QWidget* parent, const std::string& script) {
    TScheduledTasksDlg dlg(parent);
    if (!dlg.Reload()) return;
    QTimer::singleShot(0, &dlg, [&dlg, script] { dlg.AddTask(script); });
    dlg.exec();
}
