// Renders every window of the program into PNG files under the build folder
// (screenshots/), so that a reviewer can look at them without running the
// program: the main window logged on to both sides with both trees open,
// the logon dialog on each page, the SSH host-key question, database
// information, About and the error report; and every page of every wizard,
// the convert page during a run and after it. Each picture must show content.
#include "UiTestSupport.h"
#include "WizardTestSupport.h"

#include "../db/SSHTestServer.h"
#include "db/UDBLogon.h"
#include "db/USSHConnection.h"
#include "platform/URegistry.h"
#include "support/OracleTestDb.h"
#include "support/OracleTestServer.h"
#include "support/TestSupport.h"
#include "ui/UAboutBox.h"
#include "ui/UDBInfoDlg.h"
#include "ui/UDBObjectView.h"
#include "ui/UDEViDILogonForm.h"
#include "ui/UErrorReportForm.h"
#include "db/UDBFDBLogonOption.h"
#include "db/UOracleDBLogonOption.h"
#include "session/UTaskSession.h"
#include "ui/ULogonBatchFileCreateDlg.h"
#include "ui/UScheduleEditDlg.h"
#include "ui/UScheduledTasksDlg.h"
#include "ui/USessionSaveDlg.h"
#include "ui/UStartTaskDlg.h"
#include "ui/UConvertDlg.h"
#include "ui/UConvertSessionExecuteController.h"
#include "ui/UItemMapDlg.h"
#include "ui/UMainForm.h"
#include "ui/UMapFieldsDlg.h"
#include "ui/USqlForm.h"
#include "ui/USummaryDlg.h"
#include "db/UTableCreator.h"
#include "ui/UCreateTableDlg.h"
#include "ui/USqlMessageForm.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using namespace uitest;

namespace {

// Returns the screenshots folder under the build folder, creating it on each call;
// create_directories does nothing when it already exists.
std::string ShotDir() {
    const std::string d = bmtest::BinaryDir() + "/screenshots";
    std::filesystem::create_directories(d);
    return d;
}

// Saves the widget's picture; true when it has more than one colour.
bool Shot(QWidget* w, const std::string& name) {
    // Runs pending events first, so that layout and painting are finished before the widget is
    // grabbed.
    QApplication::processEvents();
    const QImage img = w->grab().toImage();
    const std::string file = ShotDir() + "/" + name + ".png";
    // A failed save counts as a failed picture.
    if (!img.save(QString::fromStdString(file))) return false;
    const QRgb first = img.pixel(0, 0);
    // Samples every third pixel in each direction against the top-left pixel. For a 300x200 widget
    // that is 100x67 samples; if all of them match, the picture is one colour and counts as empty.
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            if (img.pixel(x, y) != first) return true;
    return false;
}

}  // namespace

TEST(Screenshots, EveryWindow) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    bmtest::TempDir settings;
    // The test uses a settings file of its own, removed from the environment again on its last
    // line.
    setenv("BRINDLEMOOR_REGISTRY", settings.file("registry.ini").c_str(), 1);
    bmtest::OracleTestServer server;
    TSides sides;
    {
        TUniConnection c;
        bmtest::OpenOracle(c, server);
        bmtest::ExecSql(c, "create table ORDERS (ID number(10) primary key, NAME varchar2(20))");
        bmtest::ExecSql(c, "create table CUSTOMERS (ID number(10), NAME varchar2(40))");
        bmtest::ExecSql(c, "create table PRODUCTS (ID number(10))");
        bmtest::ExecSql(c, "create view ORDER_NAMES as select NAME from ORDERS");
    }
    TMainFormContext context;
    context.Source = sides.Source;
    context.Dest = sides.Dest;
    context.LogonOnFirstShow = false;
    // Fixed info texts, returned whether or not a side is connected, so the information dialog's
    // picture always has content.
    context.GetSourceDBInfo = [] { return std::string("DB Type: DBF\r\nFolder: samples/dbf"); };
    context.GetDestDBInfo = [] { return std::string("DB Type: Oracle\r\nVersion: Oracle Database 19c (test server)"); };
    context.GetSystemInfo = [] { return std::string("Program: Brindlemoor\r\nSystem: Linux"); };
    TMainForm form(context);
    // A fixed size gives pictures of the same dimensions from one run to the next.
    form.resize(1100, 700);
    form.show();

    // The logon dialog on each page, filled in.
    auto watcher = std::make_unique<TModalWatcher>();
    bool dialogShots = false;
    // Fills both logon pages, pressing each page's connect button before taking its picture, then
    // pictures the target's option tabs and accepts the dialog.
    watcher->Handler = [&](QWidget* w) {
        if (w->objectName() != "frmLogon") return false;
        auto* pages = w->findChild<QTabWidget*>("pgcDB");
        QWidget* src = w->findChild<QWidget*>("tsSource");
        src->findChild<QLineEdit*>("edtDbfPath")->setText(QString::fromStdString(bmtest::SourceDir() + "/samples/dbf"));
        QTest::mouseClick(src->findChild<QPushButton*>("btnConnect"), Qt::LeftButton);
        bool ok = Shot(w, "logon-source");
        pages->setCurrentIndex(1);
        QWidget* dst = w->findChild<QWidget*>("tsDest");
        dst->findChild<QRadioButton*>("rbTCPConnect")->click();
        dst->findChild<QLineEdit*>("edtServer")->setText(QString::fromStdString(server.host()));
        dst->findChild<QLineEdit*>("edtPort")->setText(QString::number(server.port()));
        dst->findChild<QLineEdit*>("edtDatabase")->setText(QString::fromStdString(server.sid()));
        dst->findChild<QLineEdit*>("edtUsername")->setText("scott");
        dst->findChild<QLineEdit*>("edtPassword")->setText("tiger");
        QTest::mouseClick(dst->findChild<QPushButton*>("btnConnect"), Qt::LeftButton);
        // Shot comes before && ok, so every picture is still taken after an earlier one has
        // failed.
        ok = Shot(w, "logon-target") && ok;
        auto* options = dst->findChild<QTabWidget*>("pgcOptions");
        options->setCurrentIndex(1);
        ok = Shot(w, "logon-target-tls") && ok;
        options->setCurrentIndex(2);
        ok = Shot(w, "logon-target-ssh") && ok;
        // Returns to the first option tab before accepting, so the dialog is left as a user would
        // leave it.
        options->setCurrentIndex(0);
        dialogShots = ok;
        QTest::mouseClick(w->findChild<QPushButton*>("btConnect"), Qt::LeftButton);
        return true;
    };
    form.Action("actLogon")->trigger();
    // The trigger returns only after the watcher has accepted the dialog, so the logon state can
    // be checked at once.
    ASSERT_TRUE(form.IsLoggedOn());
    EXPECT_TRUE(dialogShots);
    watcher.reset();

    // Expands Tables and Views on both sides so that the tree pictures show objects.
    for (TDBObjectView* v : {form.SourceTree(), form.TargetTree()}) {
        v->Folder("Tables")->setExpanded(true);
        v->Folder("Views")->setExpanded(true);
    }
    auto* pages = form.findChild<QTabWidget*>("pgDBs");
    pages->setCurrentIndex(0);
    EXPECT_TRUE(Shot(&form, "main-source-tree"));
    pages->setCurrentIndex(1);
    EXPECT_TRUE(Shot(&form, "main-target-tree"));
    // A second picture at 1366x768, the screen size that the geometry test also targets.
    form.resize(1366, 768);
    EXPECT_TRUE(Shot(&form, "main-1366x768"));

    // SQL windows: a query's rows, and a script stopped by an error.
    TSqlForm* sql = form.RunSqlText(true, "select cust_id, name, city, balance, joined, notes from customers");
    EXPECT_TRUE(sql->IsGridShown());
    EXPECT_TRUE(Shot(&form, "sql-window-result"));
    // The second insert names a table that does not exist, so the picture shows a script stopped
    // by an error.
    TSqlForm* script = form.NewQueryWindow(false);
    script->Editor()->setPlainText("insert into PRODUCTS (ID) values (1);\ninsert into NO_SUCH values (2);");
    script->RunSql();
    EXPECT_TRUE(Shot(&form, "sql-window-error"));

    TDBInfoDlg info(&form);
    info.ShowInfo(context.GetSourceDBInfo(), context.GetDestDBInfo());
    info.show();
    EXPECT_TRUE(Shot(&info, "database-information"));
    TAboutBox about("0.1.0", &form);
    about.show();
    EXPECT_TRUE(Shot(&about, "about"));
    // A sample error report over the context's system text and a one-line log.
    TErrorReportForm report("Access violation at address 0 while reading the table ORDERS.", "",
                            context.GetSystemInfo(), "[2026-01-01 10:00:00:000] [info]\tStart brindlemoor\n", &form);
    report.show();
    EXPECT_TRUE(Shot(&report, "error-report"));

    // The host-key question, asked by the real logon form.
    TSSHTestServer sshd("tunnel", "pw");
    // Logs the target off and removes its known-hosts file, so the test SSH server's key is
    // unknown and the logon form asks about it.
    sides.Dest.Logoff();
    std::filesystem::remove(sides.Dest.Logon->GetSSHConnection()->HostKeys().FileName());
    TDEViDILogonForm dlg(sides.Source, sides.Dest);
    dlg.show();
    QWidget* dst = dlg.findChild<QWidget*>("tsDest");
    dst->findChild<QLineEdit*>("edtPassword")->setText("tiger");
    dst->findChild<QCheckBox*>("chkUseSSH")->setChecked(true);
    dst->findChild<QLineEdit*>("edtSSHHost")->setText("127.0.0.1");
    dst->findChild<QLineEdit*>("edtSSHPort")->setText(QString::number(sshd.Port()));
    dst->findChild<QLineEdit*>("edtSSHUserName")->setText("tunnel");
    dst->findChild<QLineEdit*>("edtSSHPassword")->setText("pw");
    // A short connect timeout keeps the failed attempt after the refusal brief.
    dst->findChild<QLineEdit*>("edtConnectTimeout")->setText("2");
    bool hostKeyShot = false;
    TModalWatcher keys;
    keys.Handler = [&](QWidget* w) {
        if (w->objectName() != "dlgHostKey") return false;
        hostKeyShot = Shot(w, "ssh-host-key");
        // Answers No to the key question, so the SSH logon does not go on.
        static_cast<QMessageBox*>(w)->button(QMessageBox::No)->click();
        return true;
    };
    QTest::mouseClick(dst->findChild<QPushButton*>("btnConnect"), Qt::LeftButton);
    EXPECT_TRUE(hostKeyShot) << keys.Last();
    // Page 1 is the target page, pictured in its failed state.
    dlg.findChild<QTabWidget*>("pgcDB")->setCurrentIndex(1);
    EXPECT_TRUE(Shot(&dlg, "logon-failed"));
    unsetenv("BRINDLEMOOR_REGISTRY");
}

// The object tree's context menu on a table, the create-table dialog on its
// two pages and in its SQL view, and the SQL message window after a creation.
TEST(Screenshots, CreateTableWindows) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    bmtest::TempDir settings;
    setenv("BRINDLEMOOR_REGISTRY", settings.file("registry.ini").c_str(), 1);
    bmtest::OracleTestServer server;
    TSides sides;
    // Both sides log on from parameters, without the logon dialog.
    ASSERT_TRUE(sides.Source.Logon->LogonFromParams({"dbf_database=" + bmtest::SourceDir() + "/samples/dbf"}));
    ASSERT_TRUE(sides.Dest.Logon->LogonFromParams(
        {"oracle_username=scott", "oracle_password=tiger", "oracle_database=" + server.connectString()}));
    bmtest::ExecSql(*sides.Dest.GetConnection(), "create table ORDERS (ID number(10) primary key, NAME varchar2(20))");
    TMainFormContext context;
    context.Source = sides.Source;
    context.Dest = sides.Dest;
    context.LogonOnFirstShow = false;
    context.GetSourceDBInfo = [] { return std::string("DB Type: DBF"); };
    context.GetDestDBInfo = [] { return std::string("DB Type: Oracle"); };
    context.GetSystemInfo = [] { return std::string("System: Linux"); };
    TMainForm form(context);
    form.resize(1100, 700);
    form.show();
    // Loads the target tree directly and shows its tab, so the menu opens over a visible table
    // row.
    form.TargetTree()->LoadTree(form.Context().Dest);
    form.findChild<QTabWidget*>("pgDBs")->setCurrentIndex(1);
    QTreeWidgetItem* tables = form.TargetTree()->Folder("Tables");
    tables->setExpanded(true);
    ASSERT_EQ(tables->childCount(), 1);
    auto* tree = form.findChild<QTreeWidget*>("tvTargetDB");
    tree->setCurrentItem(tables->child(0));
    auto* menu = form.findChild<QMenu*>("mnuTargetTree");
    // Opens the tree's menu at the centre of the table's row, mapped from viewport coordinates to
    // global ones.
    menu->popup(tree->viewport()->mapToGlobal(tree->visualItemRect(tables->child(0)).center()));
    // The popup may become visible later, so the test polls for up to 5000 ms.
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }, 5000));
    EXPECT_TRUE(Shot(menu, "tree-context-menu"));
    menu->hide();

    auto creator = TDBObjectFactory::NewTableCreator("Oracle");
    TCreateTableDlg dlg(&form);
    dlg.SetCreator(creator.get());
    dlg.FillSchemas(sides.Dest.Dictionary);
    // A sample table with six columns: ID as primary key and not null, a default on NAME, a unique
    // index on CODE and a non-unique index on NAME and AMOUNT.
    TTableInfo d("SCOTT", "INVOICES");
    d.FieldNames = {"ID", "CODE", "NAME", "AMOUNT", "ISSUED", "NOTES"};
    for (auto [n, t] : {std::pair{"ID", "number(10)"},
                        {"CODE", "varchar2(12)"},
                        {"NAME", "nvarchar2(255)"},
                        {"AMOUNT", "number(12,2)"},
                        {"ISSUED", "date"},
                        {"NOTES", "clob"}})
        d.FieldTypes.Add(n, t);
    d.PrimaryKeys.Add("ID", "-1");
    d.NotNulls.Add("ID", "-1");
    d.DefaultValues.Add("NAME", "none");
    d.IndexColumns.Add("UQ_CODE", "CODE");
    d.IndexTypes.Add("UQ_CODE", "UNIQUE");
    d.IndexColumns.Add("IX_NAME", "NAME,AMOUNT");
    d.IndexTypes.Add("IX_NAME", "NON_UNIQUE");
    dlg.ShowDescription(d);
    dlg.show();
    EXPECT_TRUE(Shot(&dlg, "create-table-columns"));
    // Page 1 of the dialog shows the indexes.
    dlg.findChild<QTabWidget*>("pcTable")->setCurrentIndex(1);
    EXPECT_TRUE(Shot(&dlg, "create-table-indexes"));
    // Switches the dialog to its SQL view before the third picture.
    dlg.ViewSql();
    EXPECT_TRUE(Shot(&dlg, "create-table-sql"));
    TSqlMessageForm message(&form);
    message.SetMessage("Table created.", false);
    // The message window carries the SQL that the dialog generated.
    message.SetSql(QString::fromStdString(dlg.SqlText()));
    message.show();
    EXPECT_TRUE(Shot(&message, "sql-message"));
    unsetenv("BRINDLEMOOR_REGISTRY");
}

// The start-task dialog with recent sessions, the session save dialog, the
// batch-file dialog with masked passwords, and the scheduled tasks window
// with its editor (a crontab stand-in holds two tasks).
TEST(Screenshots, TaskDialogs) {
    bmtest::TempDir dir;
    setenv("BRINDLEMOOR_REGISTRY", dir.file("registry.ini").c_str(), 1);
    // Adds one recent table session and one recent all-session under the task MRU root, so the
    // start dialog has entries to list.
    const std::string root = TTaskSession::MruRootKey;
    TMruList(root + "TableSessions").Add("/home/ann/Documents/Brindlemoor/customers.uld");
    TMruList(root + "AllSessions").Add("/home/ann/Documents/Brindlemoor/catalog.ula");
    TStartTaskDlg start;
    start.show();
    EXPECT_TRUE(Shot(&start, "start-task"));

    TSessionSaveDlg save;
    // Title, file path, filter and default extension for the save dialog.
    save.Prepare({"Save Session (DBF customers  to Oracle SCOTT.CUSTOMERS)",
                  "/home/ann/Documents/Brindlemoor/customers.uld", "Import From Table Session(*.uld)|*.uld", "uld"});
    save.show();
    EXPECT_TRUE(Shot(&save, "session-save"));

    TDBFDBLogonOption source;
    source.Database = "/home/ann/data/dbf";
    TOracleDBLogonOption target;
    target.Username = "scott";
    target.Password = "tiger";
    target.Server = "127.0.0.1";
    target.Database = "orcl";
    TLogonBatchOptions options;
    // The batch options point at the two logon options above, which stay alive until the test
    // ends.
    options.SourceLogonOption = &source;
    options.DestLogonOption = &target;
    TLogonBatchFileCreateDlg batch(options, "/usr/bin/brindlemoor");
    batch.Prepare("/home/ann/Documents/Brindlemoor/customers.uld");
    batch.show();
    EXPECT_TRUE(Shot(&batch, "batch-file"));

    const std::string store = dir.file("crontab");
    // A crontab text with a mail line and two tasks, each under a marker comment: one at 02:30 on
    // weekdays and one every 15 minutes.
    bmtest::WriteFile(store,
                      "MAILTO=ann\n# Brindlemoor task: customers\n30 2 * * 1-5 "
                      "'/home/ann/Documents/Brindlemoor/customers.sh'\n# Brindlemoor task: catalog\n*/15 * * * * "
                      "'/home/ann/Documents/Brindlemoor/catalog.sh'\n");
    const std::string cmd = dir.file("crontab.sh");
    // A script that prints that file, made executable. Set as the crontab program, it lets Reload
    // read the two tasks without the system crontab.
    bmtest::WriteFile(cmd, "#!/bin/sh\ncat '" + store + "'\n");
    ::chmod(cmd.c_str(), 0755);
    TScheduledTasksDlg tasks;
    tasks.Crontab.Program = cmd;
    ASSERT_TRUE(tasks.Reload());
    tasks.show();
    EXPECT_TRUE(Shot(&tasks, "scheduled-tasks"));
    TScheduleEditDlg editor;
    // The editor opens on the first task read.
    editor.SetTask(tasks.Tasks().at(0));
    editor.show();
    EXPECT_TRUE(Shot(&editor, "scheduled-task-edit"));
    editor.findChild<QRadioButton*>("rbCron")->click();
    // Hour 25 is outside cron's 0 to 23 range, so the picture shows the editor's invalid state.
    editor.findChild<QLineEdit*>("edtCron")->setText("0 25 * * *");
    EXPECT_TRUE(Shot(&editor, "scheduled-task-invalid"));
    unsetenv("BRINDLEMOOR_REGISTRY");
}

TEST(Screenshots, EveryWizardPage) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    TWizardSidesFixture sides;
    // Writes a 20000-row source table so that a run lasts long enough to be pictured while it is
    // going.
    WriteBigTable(sides.Folder.path(), 20000);
    sides.LogOn();
    // The target table for that big source table.
    sides.Exec("create table BIG (ID NUMBER(10), NAME VARCHAR2(30), BORN DATE)");
    auto watcher = PageFriendlyWatcher();
    // Pictures whichever wizard page is visible; a missing page fails the check and takes no
    // picture.
    auto shoot = [](TConvertWizard& w, const std::string& name) {
        TWizardDlg* p = VisiblePage(w);
        EXPECT_NE(p, nullptr) << name;
        if (p) {
            EXPECT_TRUE(Shot(p, "wizard-" + name)) << name;
        }
    };
    // Return on the summary page starts the conversion; the lambda waits until the convert page is
    // no longer converting.
    auto run = [](TConvertWizard& w) {
        QTest::keyClick(w.SummaryPage(), Qt::Key_Return);
        EXPECT_TRUE(WaitFor([&] { return !w.ConvertPage()->IsConverting(); }));
    };
    {
        auto w = NewConvertWizard("TableToTable", sides.WizardSides());
        w->Start();
        Choose(w->SourcePage()->findChild<QComboBox*>("cbbSourceTable"), "customers");
        shoot(*w, "table-1-source");
        PressEnter(w->SourcePage());
        shoot(*w, "table-2-target");
        PressEnter(w->DestPage());
        shoot(*w, "table-3-summary");
        run(*w);
        shoot(*w, "table-4-convert-finished");
        // A long run, pictured while it goes.
        QTest::mouseClick(w->ConvertPage()->findChild<QPushButton*>("btnBack"), Qt::LeftButton);
        QTest::mouseClick(w->SummaryPage()->findChild<QPushButton*>("btnBack"), Qt::LeftButton);
        // Pictures the Update load type, which has a key to show, then goes back to Append for the
        // long run.
        Choose(w->DestPage()->findChild<QComboBox*>("cbbLoadType"), "Update");
        shoot(*w, "table-2-target-update-key");
        Choose(w->DestPage()->findChild<QComboBox*>("cbbLoadType"), "Append");
        QTest::mouseClick(w->DestPage()->findChild<QPushButton*>("btnBack"), Qt::LeftButton);
        Choose(w->SourcePage()->findChild<QComboBox*>("cbbSourceTable"), "big");
        PressEnter(w->SourcePage());
        PressEnter(w->DestPage());
        bool during = false;
        int ticks = 0;
        // On the third event-processing call of the run, pictures the convert page while the
        // conversion is still going.
        w->ViewConfiguration().ExecuteController()->OnProcessEvents = [&] {
            if (++ticks == 3) during = Shot(w->ConvertPage(), "wizard-table-4-convert-running");
        };
        run(*w);
        EXPECT_TRUE(during);
        shoot(*w, "table-4-convert-big-finished");
    }
    {
        auto w = NewConvertWizard("QueryToTable", sides.WizardSides());
        w->Start();
        w->SourcePage()->findChild<QPlainTextEdit*>("edtSql")->setPlainText(
            "select ORDER_NO, CUST_ID, ORDERED, AMOUNT, PAID, ORD_NOTE, REMARK\nfrom orders\nwhere AMOUNT > 0");
        // Get Fields reads the query's fields before the source page is pictured.
        QTest::mouseClick(w->SourcePage()->findChild<QPushButton*>("btnGetFields"), Qt::LeftButton);
        shoot(*w, "query-1-source");
        PressEnter(w->SourcePage());
        Choose(w->DestPage()->findChild<QComboBox*>("cbbDestTable"), "ORDER_LINES");
        shoot(*w, "query-2-target");
        PressEnter(w->DestPage());
        shoot(*w, "query-3-summary");
        run(*w);
        shoot(*w, "query-4-convert-finished");
    }
    {
        auto w = NewConvertWizard("TableSetToTable", sides.WizardSides());
        w->Start();
        auto* m = static_cast<TGridModel*>(w->SourcePage()->findChild<QTableView*>("grdTableList")->model());
        // Ticks only the rows whose column 1 starts with "sales_".
        for (int r = 0; r < m->rowCount(); ++r) m->SetChecked(r, m->Cell(r, 1).startsWith("sales_"));
        shoot(*w, "similar-1-source");
        PressEnter(w->SourcePage());
        Choose(w->DestPage()->findChild<QComboBox*>("cbbDestTable"), "SALES");
        shoot(*w, "similar-2-target");
        PressEnter(w->DestPage());
        shoot(*w, "similar-3-summary");
        run(*w);
        shoot(*w, "similar-4-convert-finished");
    }
    {
        auto w = NewConvertWizard("TableSetToTableSet", sides.WizardSides());
        w->Start();
        shoot(*w, "tables-1-source");
        PressEnter(w->SourcePage());
        shoot(*w, "tables-2-target");
        // Through the item map page (every table paired or to be created)
        // to the summary, and a run.
        PressEnter(w->DestPage());
        // The page after the target page is the item map; Enter moves on from it to the summary.
        PressEnter(VisiblePage(*w));
        shoot(*w, "tables-3-summary");
        run(*w);
        shoot(*w, "tables-4-convert-finished");
    }
}

// The item map page of Tables To Tables with rows paired to existing tables
// and rows to be created, and its "Map Fields" dialog.
TEST(Screenshots, ItemMapPage) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    TWizardSidesFixture sides;
    sides.LogOn();
    bool dialogShot = false;
    TModalWatcher watcher;
    watcher.Handler = [&](QWidget* widget) {
        // Wizard pages count as handled without any action. The Map Fields dialog is pictured and
        // then rejected, so the wizard is left unchanged.
        if (dynamic_cast<TWizardDlg*>(widget)) return true;
        if (auto* d = dynamic_cast<TMapFieldsDlg*>(widget)) {
            dialogShot = Shot(d, "map-fields");
            d->reject();
            return true;
        }
        return false;
    };
    auto w = NewConvertWizard("TableSetToTableSet", sides.WizardSides());
    w->Start();
    PressEnter(w->SourcePage());
    PressEnter(w->DestPage());
    auto* page = dynamic_cast<TItemMapDlg*>(VisiblePage(*w));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(Shot(page, "wizard-tables-3-map"));
    TGridModel* m = page->TableModel();
    int row = -1;
    // Finds the row for the customers source table; if more than one row matches, the last match
    // is used.
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->Cell(r, TItemMapDlg::clmSourceTable) == "customers") row = r;
    ASSERT_GE(row, 0);
    // Clicking the centre of that row's Fields cell is expected to open the Map Fields dialog that
    // the watcher pictures.
    const QRect cell = page->Grid()->visualRect(m->index(row, TItemMapDlg::clmFields));
    QTest::mouseClick(page->Grid()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(dialogShot);
}
