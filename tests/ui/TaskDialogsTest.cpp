// The start-task, session save, batch-file and scheduled tasks dialogs on
// their real widgets: names completed into the documents folder and refused
// with the system's reason; the start-task dialog's links, recent session
// lists and show-on-start flag; and the scheduled tasks window against a
// crontab stand-in on PATH that keeps the user's crontab in a file, so that
// every byte the window writes can be compared.
#include "UiTestSupport.h"

#include "core/UAppSettings.h"
#include "db/UDBFDBLogonOption.h"
#include "db/UDBLogon.h"
#include "db/UOracleDBLogonOption.h"
#include "platform/URegistry.h"
#include "session/UTaskSession.h"
#include "support/TestSupport.h"
#include "ui/ULogonBatchFileCreateDlg.h"
#include "ui/ULogonBatchFileCreator.h"
#include "ui/UMainForm.h"
#include "ui/UScheduleEditDlg.h"
#include "ui/UScheduledTasksDlg.h"
#include "ui/USessionSaveDlg.h"
#include "ui/UStartTaskDlg.h"
#include "ui/UUserGuide.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

using namespace uitest;

namespace {

// Gives each test its own home folder. The registry file and the documents folder point into it,
// so whatever the dialogs save or create lands there and not in the user's settings.
struct TaskDialogs : ::testing::Test {
    bmtest::TempDir Home;
    void SetUp() override {
        // The overwrite flag 1 replaces any value inherited from the environment. It has to be set
        // before any dialog reads or writes a setting.
        setenv("BRINDLEMOOR_REGISTRY", Home.file("registry.ini").c_str(), 1);
        std::filesystem::create_directories(Home.path() / "Documents");
        setenv("XDG_DOCUMENTS_DIR", Home.file("Documents").c_str(), 1);
    }
    // The variables are cleared so later tests in the same process do not inherit paths into this
    // test's folder.
    void TearDown() override {
        unsetenv("BRINDLEMOOR_REGISTRY");
        unsetenv("XDG_DOCUMENTS_DIR");
    }
};

// Clicks a button once the current event has been handled (a handler of a
// modal watcher must return before a nested box can be answered).
void ClickLater(QWidget* dialog, const char* name) {
    // An ASSERT in a void helper returns only from the helper. The caller goes on, and the missing
    // button shows up as a failure with its name.
    auto* b = dialog->findChild<QAbstractButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    // The queued call runs after the current handler returns. A synchronous click could open a
    // nested modal box while the watcher is still inside its poll, and that box would never be
    // answered.
    QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
}

}  // namespace

// Each case pairs typed text with the name that CompleteFileName is expected to return. A bare
// name goes into the documents folder's Brindlemoor folder, with blanks turned into underscores
// and ".uld" added: "my session" becomes "my_session.uld". Surrounding blanks are trimmed, and a
// name that already has an extension keeps it, so "report.v2" stays as it is. Full paths keep
// their blanks. A dot in a folder name ("x.y/z") or a leading dot (".hidden") does not count as an
// extension. "~/" expands to $HOME.
TEST_F(TaskDialogs, SaveDialogCompletesAndChecksTheName) {
    const std::string docs = Home.file("Documents") + "/Brindlemoor/";
    struct TCase {
        std::string Typed;
        std::string Completed;
    } const cases[] = {{"my session", docs + "my_session.uld"},
                       {"  report.v2  ", docs + "report.v2"},
                       {Home.file("a b/c d"), Home.file("a b/c d") + ".uld"},
                       {Home.file("x.y/z"), Home.file("x.y/z") + ".uld"},
                       {Home.file(".hidden"), Home.file(".hidden") + ".uld"},
                       {"~/s.uld", std::string(std::getenv("HOME")) + "/s.uld"}};
    // The name of a failing case is printed with it, so one bad case does not hide the others.
    for (const TCase& c : cases) EXPECT_EQ(TSessionSaveDlg::CompleteFileName(c.Typed, "uld"), c.Completed) << c.Typed;

    // The watcher must exist before the dialog. The message boxes that ValidateFileName raises are
    // modal and would otherwise block the test.
    TModalWatcher watcher;
    TSessionSaveDlg dlg;
    // The request's first text becomes the description label, while the window title stays fixed
    // at "Save Session". The empty second field leaves the file name blank, so the first
    // validation below has nothing to check.
    dlg.Prepare(
        {"Save Session (DBF customers  to Oracle CUSTOMERS)", "", "Import From Table Session(*.uld)|*.uld", "uld"});
    EXPECT_EQ(dlg.windowTitle(), "Save Session");
    EXPECT_EQ(dlg.findChild<QLabel*>("lblSessionDesc")->text(), "Save Session (DBF customers  to Oracle CUSTOMERS)");
    auto* edit = dlg.findChild<QLineEdit*>("edtSessionFile");
    // An empty name is refused with a box. Validation returns false and the edit is left as it
    // was.
    EXPECT_FALSE(dlg.ValidateFileName());
    EXPECT_EQ(watcher.Last(), "Please choose/enter Sessoin file.");
    // A bare name goes into the documents folder's Brindlemoor folder, which
    // is created; the file is created as a test.
    edit->setText("my session");
    // On success the edit is rewritten with the completed name. A file is created there to prove
    // the name is writable, which is why it exists afterwards.
    ASSERT_TRUE(dlg.ValidateFileName());
    EXPECT_EQ(edit->text().toStdString(), docs + "my_session.uld");
    EXPECT_TRUE(std::filesystem::exists(docs + "my_session.uld"));
    const std::string missing = Home.file("no folder") + "/x.uld";
    edit->setText(QString::fromStdString(missing));
    EXPECT_FALSE(dlg.ValidateFileName());
    EXPECT_EQ(watcher.Last(), "Can not create Session file \"" + missing +
                                  "\": No such file or directory, please select another file.");
    EXPECT_FALSE(std::filesystem::exists(Home.file("no folder")));

    // The batch button answers with both wishes; Cancel with none.
    edit->setText("other");
    // A zero timer posts the click into the event loop that exec() starts; a direct click before
    // exec() would have no dialog loop to end. The save-and-batch button validates too, so the
    // answer carries the completed name docs + "other.uld".
    QTimer::singleShot(0, &dlg,
                       [&] { QTest::mouseClick(dlg.findChild<QPushButton*>("btnSaveAndBatch"), Qt::LeftButton); });
    dlg.exec();
    EXPECT_TRUE(dlg.Answer().Confirmed);
    EXPECT_TRUE(dlg.Answer().MakeBatchFile);
    EXPECT_EQ(dlg.Answer().FileName, docs + "other.uld");
    // Cancel ends the dialog with Confirmed false. The answer is checked only for that; the file
    // name of a cancelled answer is not relied on.
    QTimer::singleShot(0, &dlg, [&] { QTest::mouseClick(dlg.findChild<QPushButton*>("btnCancel"), Qt::LeftButton); });
    dlg.exec();
    EXPECT_FALSE(dlg.Answer().Confirmed);
}

TEST_F(TaskDialogs, StartTaskListsRecentSessionsAndKeepsTheShowOnStartFlag) {
    const std::string root = TTaskSession::MruRootKey;
    TMruList(root + "QuerySessions").Add("/jobs/old & new.ulq");
    TMruList(root + "QuerySessions").Add("/jobs/latest.ulq");
    TMruList(root + "AllSessions").Add("/jobs/all.ula");
    // The settings singleton is reloaded from the fresh registry file. With no "NotShowLaunch"
    // entry, ShowLaunch is true.
    TAppSettings::Instance().Load();
    ASSERT_TRUE(TAppSettings::Instance().ShowLaunch);

    TSides sides;
    TMainFormContext c;
    c.Source = sides.Source;
    c.Dest = sides.Dest;
    // Without this the form would ask for a logon when first shown. That would open a modal dialog
    // the test does not handle.
    c.LogonOnFirstShow = false;
    TMainForm form(c);
    // QAction::trigger() does nothing on a disabled action, so the action is enabled by hand.
    form.Action("actSelectTask")->setEnabled(true);
    TModalWatcher watcher;
    // step is reassigned before each opening of the dialog. It is captured by reference, so the
    // hook always runs the current one.
    std::function<void(TStartTaskDlg&)> step;
    int shown = 0;
    form.OnStartTaskCreated = [&](TStartTaskDlg& dlg) {
        ++shown;
        // The zero timer runs the step inside the start-task dialog's own exec() loop, so the step
        // can inspect the widgets and then close the dialog. shown counts openings.
        QTimer::singleShot(0, &dlg, [&dlg, &step] { step(dlg); });
    };

    step = [](TStartTaskDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Start a task - Brindlemoor");
        for (const char* n : {"lnkTableWizard", "lnkQueryWizard", "lnkAllTablesWizard", "lnkSimilarTablesWizard",
                              "lnkTableSession", "lnkQuerySession", "lnkAllTablesSession", "lnkSimilarTablesSession"})
            EXPECT_NE(dlg.findChild<QToolButton*>(n), nullptr) << n;
        EXPECT_EQ(dlg.findChild<QToolButton*>("lnkAllTablesWizard")->text(), "Import All Tables");
        EXPECT_EQ(dlg.findChild<QToolButton*>("lnkSimilarTablesSession")->text(), "Import Similar Tables");
        QMenu* query = dlg.findChild<QMenu*>("mnuQuerySessions");
        // Two query sessions were added, and the newer one comes first.
        ASSERT_EQ(query->actions().size(), 2);
        EXPECT_EQ(query->actions()[0]->text().toStdString(), "/jobs/latest.ulq");
        // No accelerator letters: "&" shows as itself.
        EXPECT_EQ(query->actions()[1]->text().toStdString(), "/jobs/old && new.ulq");
        EXPECT_EQ(query->actions()[1]->data().toString().toStdString(), "/jobs/old & new.ulq");
        EXPECT_EQ(dlg.findChild<QMenu*>("mnuAllTablesSessions")->actions().size(), 1);
        // No table session was recorded, so that list's button is disabled.
        EXPECT_FALSE(dlg.findChild<QToolButton*>("btnTableSessions")->isEnabled());
        EXPECT_FALSE(dlg.findChild<QCheckBox*>("chkNotShowOnStart")->isChecked());
        QTest::mouseClick(dlg.findChild<QPushButton*>("btnClose"), Qt::LeftButton);
    };
    // trigger() returns only after the modal start-task dialog has closed, so shown is already 1
    // here.
    form.Action("actSelectTask")->trigger();
    EXPECT_EQ(shown, 1);

    // "Do not show on start" is written at once, each way.
    step = [](TStartTaskDlg& dlg) {
        auto* box = dlg.findChild<QCheckBox*>("chkNotShowOnStart");
        box->click();
        EXPECT_EQ(ReadRegText(AppRegKey, "NotShowLaunch"), "-1");
        box->click();
        EXPECT_EQ(ReadRegText(AppRegKey, "NotShowLaunch"), "0");
        box->click();
        dlg.reject();
    };
    form.Action("actSelectTask")->trigger();
    TAppSettings::Instance().Load();
    EXPECT_FALSE(TAppSettings::Instance().ShowLaunch);
    step = [](TStartTaskDlg& dlg) {
        // The third opening reads the stored value back, so the box starts checked.
        EXPECT_TRUE(dlg.findChild<QCheckBox*>("chkNotShowOnStart")->isChecked());
        dlg.reject();
    };
    form.Action("actSelectTask")->trigger();
    EXPECT_EQ(shown, 3);
    // The singleton outlives this test's registry file. ShowLaunch is restored in memory so later
    // tests in the process start from the default.
    TAppSettings::Instance().ShowLaunch = true;
}

namespace {

// A crontab command that keeps the crontab in $CRONTAB_STORE and fails with
// its words in $CRONTAB_FAIL when that is set; on PATH for the test's life.
class TCrontabStandIn {
public:
    // The script reads $CRONTAB_STORE and $CRONTAB_FAIL each time it runs, so tests can point it
    // elsewhere or make it fail without rewriting it. When $CRONTAB_FAIL is set, every call prints
    // it to stderr and exits 2. "-l" prints the store, or exits 1 with the usual "no crontab" text
    // when there is none. Any other option is refused. A file argument replaces the store with
    // that file's bytes.
    TCrontabStandIn() {
        std::filesystem::create_directories(Dir.path() / "bin");
        const std::string cmd = Dir.file("bin/crontab");
        bmtest::WriteFile(cmd, "#!/bin/sh\n"
                               "if [ -n \"$CRONTAB_FAIL\" ]; then echo \"$CRONTAB_FAIL\" >&2; exit 2; fi\n"
                               "case \"$1\" in\n"
                               "  -l) if [ -f \"$CRONTAB_STORE\" ]; then cat \"$CRONTAB_STORE\"; "
                               "else echo \"no crontab for $(id -un)\" >&2; exit 1; fi ;;\n"
                               "  -*) echo \"unknown option $1\" >&2; exit 1 ;;\n"
                               "  *) cat \"$1\" > \"$CRONTAB_STORE\" ;;\n"
                               "esac\n");
        ::chmod(cmd.c_str(), 0755);
        // getenv may return null, which std::string cannot be built from, so an absent PATH is
        // kept as empty.
        FOldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (Dir.file("bin") + ":" + FOldPath).c_str(), 1);
        setenv("CRONTAB_STORE", Store().c_str(), 1);
        unsetenv("CRONTAB_FAIL");
    }
    // The destructor restores PATH so later tests find the system's commands again.
    ~TCrontabStandIn() {
        setenv("PATH", FOldPath.c_str(), 1);
        unsetenv("CRONTAB_STORE");
        unsetenv("CRONTAB_FAIL");
    }
    std::string Store() const { return Dir.file("store"); }
    std::string Text() const { return std::filesystem::exists(Store()) ? bmtest::ReadFile(Store()) : "(none)"; }
    bmtest::TempDir Dir;

private:
    std::string FOldPath;
};

// Sets the editor's cron expression and presses OK.
void TypeCron(TScheduleEditDlg& e, const QString& expression) {
    // The cron radio button is chosen first so the dialog reads the expression edit. Typing key by
    // key goes through the edit's signals, as a user's input would.
    e.findChild<QRadioButton*>("rbCron")->click();
    auto* cron = e.findChild<QLineEdit*>("edtCron");
    cron->clear();
    QTest::keyClicks(cron, expression);
    QTest::mouseClick(e.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
}

}  // namespace

TEST_F(TaskDialogs, ScheduledTasksChangeOnlyTheirOwnLines) {
    TCrontabStandIn cron;
    // The user's crontab has a comment, a variable, a job with doubled and trailing blanks, an
    // empty line and a "%" job, and it has no final newline. The expected results add one "\n"
    // before the first task block and otherwise keep these bytes as they are.
    const std::string user =
        "# my jobs\nMAILTO=\"\"\n*/5 * * * * /usr/local/bin/backup  --quiet  \n\n0 1 * * 1 echo '%' \\% done";
    bmtest::WriteFile(cron.Store(), user);
    const std::string script1 = Home.file("nightly 'run' $x.sh");
    const std::string script2 = Home.file("second.sh");
    bmtest::WriteFile(script1, "#!/bin/sh\n");
    bmtest::WriteFile(script2, "#!/bin/sh\n");

    TModalWatcher watcher;
    TScheduledTasksDlg dlg;
    // Reload reads the crontab through "crontab -l". None of the user's lines carries the task
    // marker comment, so the grid starts empty.
    ASSERT_TRUE(dlg.Reload());
    auto* grid = dlg.findChild<QTableWidget*>("grdTasks");
    EXPECT_EQ(grid->rowCount(), 0);

    // An invalid expression is refused and the editor stays; a valid one is
    // added below the user's lines.
    std::vector<std::string> shown;
    dlg.OnEditorCreated = [&](TScheduleEditDlg& e) {
        // The editor is driven from its own loop. Minute 61 is out of range, so the box is
        // recorded, the next-runs memo names the "minute" field, and the editor must stay open.
        // The same editor then takes a name and a valid expression.
        QTimer::singleShot(0, &e, [&e, &shown] {
            TypeCron(e, "61 * * * *");
            shown.push_back(e.findChild<QPlainTextEdit*>("memNextRuns")->toPlainText().toStdString());
            ASSERT_TRUE(e.isVisible());
            e.findChild<QLineEdit*>("edtTaskName")->setText("Nightly");
            TypeCron(e, "30 2 * * 1-5");
        });
    };
    // The path given to AddTask becomes the task's script, so the editor needs no script typed.
    dlg.AddTask(script1);
    // Exactly one box is expected: the refusal of the invalid expression. A valid save shows none.
    ASSERT_EQ(watcher.Texts.size(), 1u);
    EXPECT_NE(watcher.Texts[0].find("Invalid schedule \"61 * * * *\""), std::string::npos) << watcher.Texts[0];
    EXPECT_NE(shown.at(0).find("minute"), std::string::npos) << shown[0];
    // A task is two lines: the marker comment with the task name, then the schedule and the
    // single-quoted script.
    const std::string line1 =
        "# Brindlemoor task: Nightly\n30 2 * * 1-5 '" + Home.file("nightly '\\''run'\\'' $x.sh") + "'\n";
    EXPECT_EQ(cron.Text(), user + "\n" + line1);
    // The new task is listed with its name in column 0 and its script path in column 3, and column
    // 2 is filled in.
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), "Nightly");
    EXPECT_EQ(grid->item(0, 3)->text().toStdString(), script1);
    EXPECT_FALSE(grid->item(0, 2)->text().isEmpty());
    // After the add, the dialog's memo holds five lines.
    EXPECT_EQ(dlg.findChild<QPlainTextEdit*>("memNextRuns")->toPlainText().split('\n').size(), 5);

    // A second task in the weekly form.
    dlg.OnEditorCreated = [&](TScheduleEditDlg& e) {
        QTimer::singleShot(0, &e, [&e, script2] {
            e.findChild<QLineEdit*>("edtTaskName")->setText("Weekly");
            e.findChild<QRadioButton*>("rbWeekly")->click();
            e.findChild<QCheckBox*>("chkWed")->click();
            e.findChild<QLineEdit*>("edtScript")->setText(QString::fromStdString(script2));
            QTest::mouseClick(e.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        });
    };
    dlg.AddTask();
    const std::string line2 = "# Brindlemoor task: Weekly\n0 2 * * 1,3 '" + script2 + "'\n";
    EXPECT_EQ(cron.Text(), user + "\n" + line1 + line2);

    // Editing the first opens it in its form and changes only its lines.
    dlg.OnEditorCreated = [&](TScheduleEditDlg& e) {
        QTimer::singleShot(0, &e, [&e] {
            // 1-5 is Monday to Friday in the weekly form.
            EXPECT_TRUE(e.findChild<QRadioButton*>("rbWeekly")->isChecked());
            for (const char* day : {"chkMon", "chkTue", "chkWed", "chkThu", "chkFri"})
                EXPECT_TRUE(e.findChild<QCheckBox*>(day)->isChecked()) << day;
            EXPECT_FALSE(e.findChild<QCheckBox*>("chkSat")->isChecked());
            e.findChild<QRadioButton*>("rbEvery")->click();
            e.findChild<QSpinBox*>("spnMinutes")->setValue(20);
            QTest::mouseClick(e.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        });
    };
    dlg.EditTask(0);
    const std::string line1b =
        "# Brindlemoor task: Nightly\n*/20 * * * * '" + Home.file("nightly '\\''run'\\'' $x.sh") + "'\n";
    EXPECT_EQ(cron.Text(), user + "\n" + line1b + line2);
    dlg.OnEditorCreated = [&](TScheduleEditDlg& e) {
        // The second task opens in the weekly form with Monday and Wednesday. Rejecting the editor
        // must leave the crontab byte for byte as it was.
        QTimer::singleShot(0, &e, [&e] {
            EXPECT_TRUE(e.findChild<QRadioButton*>("rbWeekly")->isChecked());
            EXPECT_TRUE(e.findChild<QCheckBox*>("chkWed")->isChecked());
            EXPECT_TRUE(e.findChild<QCheckBox*>("chkMon")->isChecked());
            EXPECT_FALSE(e.findChild<QCheckBox*>("chkFri")->isChecked());
            e.reject();
        });
    };
    dlg.EditTask(1);
    EXPECT_EQ(cron.Text(), user + "\n" + line1b + line2);

    // Removing asks; No keeps it, Yes removes only its lines.
    watcher.Answer = QMessageBox::No;
    dlg.RemoveTask(0);
    EXPECT_EQ(cron.Text(), user + "\n" + line1b + line2);
    watcher.Answer = QMessageBox::Yes;
    dlg.RemoveTask(0);
    EXPECT_EQ(cron.Text(), user + "\n" + line2);
    EXPECT_EQ(watcher.Texts.back(), "Remove the task \"Nightly\"?");

    // A crontab that cannot be read is never replaced.
    setenv("CRONTAB_FAIL", "crontab: cannot open spool", 1);
    EXPECT_FALSE(dlg.Reload());
    EXPECT_NE(watcher.Last().find("crontab: cannot open spool"), std::string::npos) << watcher.Last();
    dlg.RemoveTask(0);
    unsetenv("CRONTAB_FAIL");
    EXPECT_EQ(cron.Text(), user + "\n" + line2);

    // Without any crontab the list is empty, and the first task makes one.
    std::filesystem::remove(cron.Store());
    ASSERT_TRUE(dlg.Reload());
    EXPECT_EQ(grid->rowCount(), 0);
    dlg.OnEditorCreated = [&](TScheduleEditDlg& e) {
        QTimer::singleShot(0, &e, [&e] {
            e.findChild<QLineEdit*>("edtTaskName")->setText("Weekly");
            // "@daily" is kept as typed in the written line. The new crontab holds only the task
            // block, with no leading empty line because there were no user lines.
            TypeCron(e, "@daily");
        });
    };
    dlg.AddTask(script2);
    EXPECT_EQ(cron.Text(), "# Brindlemoor task: Weekly\n@daily '" + script2 + "'\n");
}

// The creator gets logon options for both sides. /bin/true stands as the program, so any run of
// the script does nothing.
TEST_F(TaskDialogs, CreateAndScheduleTaskHandsTheScriptToTheScheduler) {
    TCrontabStandIn cron;
    bmtest::TempDir dir;
    const std::string session = dir.file("nightly load.uld");
    bmtest::WriteFile(session, "[Load]\nConvertType=TableToTable\n");
    TDBFDBLogonOption source;
    source.Database = dir.path().string();
    TOracleDBLogonOption target;
    target.Username = "scott";
    target.Password = "tiger";
    target.Server = "127.0.0.1";
    target.Database = "orcl";
    TLogonBatchFileCreator creator(&source, &target);
    creator.Program = "/bin/true";
    const std::string script = dir.file("nightly load.sh");
    int tasksShown = 0;
    bool edited = false;
    TModalWatcher watcher;
    // The handler sees each modal widget once, while the watcher remembers it. A true return keeps
    // the watcher from recording or rejecting it.
    watcher.Handler = [&](QWidget* w) {
        const std::string name = w->objectName().toStdString();
        // The log and script names come from the session name with ".log" and ".sh". The target's
        // parameter text shows the password only as six asterisks and never as typed.
        if (name == "dlgCreateBatchFile") {
            EXPECT_EQ(w->findChild<QLineEdit*>("edtLogFile")->text().toStdString(), dir.file("nightly load.log"));
            EXPECT_EQ(w->findChild<QLineEdit*>("edtBatchFile")->text().toStdString(), script);
            const std::string params = w->findChild<QLabel*>("lblDestDBOptionString")->text().toStdString();
            EXPECT_NE(params.find("oracle_password=\"******\""), std::string::npos) << params;
            EXPECT_EQ(params.find("tiger"), std::string::npos) << params;
            EXPECT_NE(w->findChild<QLabel*>("lblSourceDBType")->text().indexOf("(Source DB)"), -1);
            ClickLater(w, "btnCreateSchedule");
            return true;
        }
        // Returning true leaves FLast on this window. The editor is a different widget, so the
        // list's next showing after the editor is seen as new.
        if (name == "dlgScheduledTasks" && edited) {
            // The list is shown again as soon as the editor hides, which can be
            // before the editor's loop has ended and the list reloaded: close it
            // once the new task is listed, or after a bounded wait.
            ++tasksShown;
            auto* grid = w->findChild<QTableWidget*>("grdTasks");
            // The poll timer is a child of the window, so it is freed with it. It checks every 10
            // ms and gives up after 10 s, then expects the one new row either way.
            auto* poll = new QTimer(w);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            QObject::connect(poll, &QTimer::timeout, w, [w, grid, poll, until] {
                if (grid->rowCount() == 0 && std::chrono::steady_clock::now() < until) return;
                poll->stop();
                EXPECT_EQ(grid->rowCount(), 1);
                ClickLater(w, "btnClose");
            });
            poll->start(10);
            return true;
        }
        if (name == "dlgScheduleEdit") {
            edited = true;
            EXPECT_EQ(w->findChild<QLineEdit*>("edtScript")->text().toStdString(), script);
            EXPECT_EQ(w->findChild<QLineEdit*>("edtTaskName")->text().toStdString(), "nightly load");
            ClickLater(w, "btnOK");
            return true;
        }
        // The list's first showing, before the editor, is taken without action so the watcher does
        // not reject it. Everything else falls to the watcher's default handling.
        return name == "dlgScheduledTasks";
    };
    EXPECT_TRUE(creator.ShowBatchDialog(session));
    EXPECT_TRUE(edited);
    EXPECT_EQ(tasksShown, 1);
    // No message box may have appeared on the schedule path.
    EXPECT_TRUE(watcher.Texts.empty()) << ::testing::PrintToString(watcher.Texts);
    EXPECT_EQ(cron.Text(), "# Brindlemoor task: nightly load\n0 2 * * * '" + script + "'\n");
    // The script runs the program with exec, and the session and log arguments are each
    // single-quoted whole, so blanks in the names survive the shell.
    EXPECT_EQ(bmtest::ReadFile(script),
              "#!/bin/sh\nexec '/bin/true' 'session=" + session + "' 'logfile=" + dir.file("nightly load.log") + "'\n");
    // OK says the file was made and opens it in the desktop's editor.
    static std::vector<std::string> opened;
    SetDesktopUrlOpener([](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    watcher.Handler = [&](QWidget* w) {
        if (w->objectName() != "dlgCreateBatchFile") return false;
        ClickLater(w, "btnOK");
        return true;
    };
    EXPECT_TRUE(creator.ShowBatchDialog(session));
    // The opener is reset at once so later code does not reach a handler that pushes into this
    // test's vector.
    SetDesktopUrlOpener(nullptr);
    EXPECT_EQ(watcher.Last(), "File " + script + " Created.");
    ASSERT_EQ(opened.size(), 1u);
    // The opened URL is the script's file URL, built the same way Qt builds it, so blanks are
    // percent-encoded identically on both sides.
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(script)).toString().toStdString());
    // Nothing to write without a session file; the dialog stays.
    watcher.Texts.clear();
    // With no session file, OK raises a box and the dialog stays. Once the box has been recorded,
    // the dialog's next showing is rejected. The 300 ms timer bounds the test if that showing
    // never comes.
    watcher.Handler = [&](QWidget* w) {
        if (w->objectName() != "dlgCreateBatchFile") return false;
        if (!watcher.Texts.empty()) {
            QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
            return true;
        }
        ClickLater(w, "btnOK");
        QTimer::singleShot(300, w, [w] { QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection); });
        return true;
    };
    EXPECT_FALSE(creator.ShowBatchDialog({}));
    EXPECT_EQ(watcher.Texts, std::vector<std::string>{"Please enter sessoin file name."});
}
