// The main window on the real widgets: actions and their enabled states
// before logon, after logon and after logoff; the logon through the dialog
// from the window; both object trees filled from the catalogue; the help
// menu's links; the small windows (database information, error report,
// about); the update check in the background; remembered geometry.
#include "UiTestSupport.h"

#include "../db/DictTestProvider.h"

#include "core/UDBImportSettings.h"
#include "dal/UUniConnection.h"
#include "db/UDBDictionary.h"
#include "db/UDBLogon.h"
#include "platform/URegistry.h"
#include "support/OracleTestDb.h"
#include "support/OracleTestServer.h"
#include "support/TestSupport.h"
#include "ui/UAboutBox.h"
#include "ui/UDBInfoDlg.h"
#include "ui/UDBObjectView.h"
#include "ui/UDEViDILogonForm.h"
#include "ui/UErrorReportForm.h"
#include "ui/UMainForm.h"
#include "ui/USqlForm.h"
#include "ui/USqlResultModel.h"
#include "ui/UProductLinks.h"
#include "ui/UUpdateCheck.h"
#include "ui/UUserGuide.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <set>

using namespace uitest;

namespace {

// Folder of sample DBF tables that the DBF side logs on to; the tree test expects exactly six
// tables here, and the view-data test expects rows in them.
std::string SampleFolder() { return bmtest::SourceDir() + "/samples/dbf"; }

// Actions that must be off while logged off and on while logged on. ExpectLoggedOffState and
// ExpectLoggedOnState both walk this one list, so an action the window adds to that group must be
// added here or neither state check will cover it.
const char* const AfterLogon[] = {"actLogoff",
                                  "actTableToTable",
                                  "actQueryToTable",
                                  "actTablesToTable",
                                  "actTablesToTables",
                                  "actTableToTableSession",
                                  "actQueryToTableSession",
                                  "actTablesToTableSession",
                                  "actTablesToTablesSession",
                                  "actQuerySource",
                                  "actQueryTarget",
                                  "actOpenSourceSql",
                                  "actOpenTargetSql",
                                  "actCreateBatchFile",
                                  "actSourceViewTableData",
                                  "actTargetViewTableData"};

// Logon, exit and about stay usable while logged off. Every AfterLogon action, the open-session
// menu and the four tool buttons are off. Each failed check streams the object's name, so a
// failure names the control at fault.
void ExpectLoggedOffState(TMainForm& form) {
    EXPECT_TRUE(form.Action("actLogon")->isEnabled());
    EXPECT_TRUE(form.Action("actExit")->isEnabled());
    EXPECT_TRUE(form.Action("actAbout")->isEnabled());
    for (const char* n : AfterLogon) EXPECT_FALSE(form.Action(n)->isEnabled()) << n;
    EXPECT_FALSE(form.findChild<QMenu*>("mnuOpenSession")->isEnabled());
    for (const char* b : {"btnExport", "btnSession", "btnQuery", "btnTaskList"})
        EXPECT_FALSE(form.findChild<QToolButton*>(b)->isEnabled()) << b;
}

// Mirrors ExpectLoggedOffState for the logged-on window, except that actExit and actAbout are not
// checked here.
void ExpectLoggedOnState(TMainForm& form) {
    EXPECT_FALSE(form.Action("actLogon")->isEnabled());
    for (const char* n : AfterLogon) EXPECT_TRUE(form.Action(n)->isEnabled()) << n;
    EXPECT_TRUE(form.findChild<QMenu*>("mnuOpenSession")->isEnabled());
    for (const char* b : {"btnExport", "btnSession", "btnQuery", "btnTaskList"})
        EXPECT_TRUE(form.findChild<QToolButton*>(b)->isEnabled()) << b;
}

// Builds a window context over both test sides, with the logon on first show off so that
// constructing a form opens no dialog. The info lambdas capture sides by reference, so sides must
// outlive the context and every form built from it.
TMainFormContext ContextOf(TSides& sides) {
    TMainFormContext c;
    c.Source = sides.Source;
    c.Dest = sides.Dest;
    c.LogonOnFirstShow = false;
    // Gives empty text while the side is disconnected; the database-information test relies on
    // this to expect an empty dialog from a logged-off window.
    c.GetSourceDBInfo = [&sides] { return sides.Source.IsConnected() ? "DB Type: DBF" : ""; };
    // The CRLF here matches the line breaks that the database-information dialog is shown turning
    // into LF.
    c.GetDestDBInfo = [&sides] { return sides.Dest.IsConnected() ? "DB Type: Oracle\r\nVersion: test" : ""; };
    c.GetSystemInfo = [] { return std::string("System: test"); };
    return c;
}

// An ASSERT inside a void helper only returns from the helper when it fails; the calling test
// still goes on, with the source side disconnected.
void ConnectDbf(TSides& sides) { ASSERT_TRUE(sides.Source.Logon->LogonFromParams({"dbf_database=" + SampleFolder()})); }

// Returns the first-column texts of an item's direct children in tree order. A null item gives an
// empty list, so a missing folder shows up as a failed comparison rather than a crash.
QStringList Children(QTreeWidgetItem* item) {
    QStringList names;
    for (int i = 0; item && i < item->childCount(); ++i) names << item->child(i)->text(0);
    return names;
}

// Each test has a settings store of its own.
struct MainForm : ::testing::Test {
    bmtest::TempDir Settings;
    // Points the program's settings store at a file in this test's own temporary folder before
    // each test. Remembered geometry and recent entries then cannot leak between tests. The final
    // 1 overwrites any value already set.
    void SetUp() override { setenv("BRINDLEMOOR_REGISTRY", Settings.file("registry.ini").c_str(), 1); }
    // Cleared after each test so later code does not read a file in a temporary folder that has
    // been removed.
    void TearDown() override { unsetenv("BRINDLEMOOR_REGISTRY"); }
};

// URLs given to the desktop opener while CaptureUrl is installed, kept in call order. It is a
// global so that the plain function can reach it without a capture.
std::vector<std::string> GOpened;
// Records the URL instead of opening it; returning true reports the open as successful to the
// window.
bool CaptureUrl(const std::string& url) {
    GOpened.push_back(url);
    return true;
}

}  // namespace

TEST_F(MainForm, LogsOnThroughTheDialogAndSetsActionsCaptionAndTrees) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    bmtest::OracleTestServer server;
    TSides sides;
    {
        // The schema is filled over a connection local to this block, before the window logs on
        // through its dialog.
        TUniConnection c;
        bmtest::OpenOracle(c, server);
        bmtest::ExecSql(c, "create table ORDERS (ID number(10) primary key, NAME varchar2(20))");
        bmtest::ExecSql(c, "create table CUSTOMERS (ID number(10))");
        bmtest::ExecSql(c, "create view ORDER_NAMES as select NAME from ORDERS");
    }
    // Starts from the shared context and turns on the logon on first show, so that showing the
    // window opens the logon dialog by itself.
    TMainFormContext context = ContextOf(sides);
    context.LogonOnFirstShow = true;
    TMainForm form(context);
    // Before it is shown, the window is logged off and carries the bare product title.
    ExpectLoggedOffState(form);
    EXPECT_EQ(form.windowTitle().toStdString(), "Brindlemoor");

    // The window opens the logon dialog itself; the user fills both pages
    // with the keyboard and the mouse and presses "Ok".
    auto watcher = std::make_unique<TModalWatcher>();
    // Makes the handler act only on the first logon dialog; a later logon dialog, or any other
    // window, is left unhandled by this lambda.
    bool handled = false;
    watcher->Handler = [&](QWidget* w) {
        if (w->objectName() != "frmLogon" || handled) return false;
        handled = true;
        QWidget* src = w->findChild<QWidget*>("tsSource");
        auto* path = src->findChild<QLineEdit*>("edtDbfPath");
        // Cleared first because keyClicks appends to whatever text is there, and the field may
        // hold a remembered path.
        path->clear();
        QTest::keyClicks(path, QString::fromStdString(SampleFolder()));
        // Return in the path field confirms the typed folder, as a keyboard user would.
        QTest::keyClick(path, Qt::Key_Return);
        QWidget* dst = w->findChild<QWidget*>("tsDest");
        // Switches to the target page before touching its controls, the same order a user must
        // follow.
        w->findChild<QTabWidget*>("pgcDB")->setCurrentIndex(1);
        dst->findChild<QRadioButton*>("rbTCPConnect")->click();
        // Clears each field and types into it key by key, so the field's own text handling runs
        // just as it does for a user.
        auto type = [&](const char* name, const std::string& text) {
            auto* e = dst->findChild<QLineEdit*>(name);
            e->clear();
            QTest::keyClicks(e, QString::fromStdString(text));
        };
        type("edtServer", server.host());
        type("edtPort", std::to_string(server.port()));
        type("edtDatabase", server.sid());
        type("edtUsername", "scott");
        type("edtPassword", "tiger");
        // First the target page's own connect button, then the dialog's button that accepts both
        // sides and closes it.
        QTest::mouseClick(dst->findChild<QPushButton*>("btnConnect"), Qt::LeftButton);
        QTest::mouseClick(w->findChild<QPushButton*>("btConnect"), Qt::LeftButton);
        return true;
    };
    form.show();
    // The logon runs from the window's first show, so the test polls for the logged-on state
    // instead of checking right after show returns.
    ASSERT_TRUE(WaitFor([&] { return form.IsLoggedOn(); }));
    EXPECT_TRUE(handled);
    // After the first logon the start-task dialog shows.
    EXPECT_NE(std::find(watcher->Names.begin(), watcher->Names.end(), "dlgStartTask"), watcher->Names.end())
        << ::testing::PrintToString(watcher->Names);
    // Destroys the watcher so that no later modal window in this test reaches the logon handler.
    watcher.reset();
    ExpectLoggedOnState(form);
    // Expected title: product name, source folder, then the target written as user@host:port:sid,
    // with two spaces between the two sides.
    EXPECT_EQ(form.windowTitle().toStdString(), "Brindlemoor -- Source DBF: " + SampleFolder() +
                                                    "  Target Oracle: scott@" + server.host() + ":" +
                                                    std::to_string(server.port()) + ":" + server.sid());
    auto* pages = form.findChild<QTabWidget*>("pgDBs");
    EXPECT_EQ(pages->tabText(0).toStdString(), "DBF (Source)");
    EXPECT_EQ(pages->tabText(1).toStdString(), "Oracle (Target)");

    // Source tree: the folder, its tables when "Tables" opens, no views
    // and no schema line.
    auto* src = form.findChild<QTreeWidget*>("tvSourceDB");
    ASSERT_EQ(src->topLevelItemCount(), 1);
    EXPECT_EQ(src->topLevelItem(0)->text(0).toStdString(), SampleFolder());
    // The Tables folder exists right after logon but has no children until it is expanded, which
    // the next lines check.
    QTreeWidgetItem* tables = form.SourceTree()->Folder("Tables");
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->childCount(), 0);
    tables->setExpanded(true);
    QStringList names = Children(tables);
    // Lower-cased and sorted, because this test checks the set of table names, not their case or
    // order.
    for (auto& n : names) n = n.toLower();
    names.sort();
    EXPECT_EQ(names, QStringList({"customers", "kontakty", "orders", "products", "sales_2023", "sales_2024"}));
    form.SourceTree()->Folder("Views")->setExpanded(true);
    // The DBF side has no views, so even an expanded Views folder stays empty.
    EXPECT_EQ(form.SourceTree()->Folder("Views")->childCount(), 0);
    // The schema line is hidden for the DBF side; isVisibleTo asks relative to the form, so the
    // check holds whether or not the right tab is showing.
    EXPECT_FALSE(form.findChild<QComboBox*>("cbbSourceSchema")->isVisibleTo(&form));

    // Target tree: schema line with the current schema, tables and views.
    auto* schema = form.findChild<QComboBox*>("cbbTargetSchema");
    EXPECT_TRUE(schema->isEnabled());
    // The scott login's current schema is expected in upper case.
    EXPECT_EQ(schema->currentText().toStdString(), "SCOTT");
    auto* dst = form.findChild<QTreeWidget*>("tvTargetDB");
    EXPECT_EQ(dst->topLevelItem(0)->text(0).toStdString(), "SCOTT");
    form.TargetTree()->Folder("Tables")->setExpanded(true);
    form.TargetTree()->Folder("Views")->setExpanded(true);
    // Sorted because the catalogue's table order is not part of what is checked.
    QStringList t = Children(form.TargetTree()->Folder("Tables"));
    t.sort();
    EXPECT_EQ(t, QStringList({"CUSTOMERS", "ORDERS"}));
    EXPECT_EQ(Children(form.TargetTree()->Folder("Views")), QStringList({"ORDER_NAMES"}));

    // Selection decides what the tree's menu offers.
    dst->setCurrentItem(form.TargetTree()->Folder("Views")->child(0));
    // With a view selected, the object name comes back, the table name is empty and Drop Table is
    // off.
    EXPECT_EQ(form.TargetTree()->GetSelectedObject(), "ORDER_NAMES");
    EXPECT_EQ(form.TargetTree()->GetSelectedTable(), "");
    EXPECT_FALSE(form.TargetTree()->actDropTable->isEnabled());
    // Selecting a table gives a table name and turns Drop Table on.
    dst->setCurrentItem(form.TargetTree()->Folder("Tables")->child(0));
    EXPECT_FALSE(form.TargetTree()->GetSelectedTable().empty());
    EXPECT_TRUE(form.TargetTree()->actDropTable->isEnabled());

    // Drop Table: Cancel changes nothing, OK drops and refreshes.
    for (int i = 0; i < form.TargetTree()->Folder("Tables")->childCount(); ++i)
        if (form.TargetTree()->Folder("Tables")->child(i)->text(0) == "CUSTOMERS")
            dst->setCurrentItem(form.TargetTree()->Folder("Tables")->child(i));
    {
        // Answers Cancel to the confirmation question. The question's text names the table, and
        // afterwards both tables remain.
        TModalWatcher answer;
        answer.Answer = QMessageBox::Cancel;
        form.TargetTree()->actDropTable->trigger();
        EXPECT_EQ(answer.Last(), "Drop table CUSTOMERS?");
    }
    EXPECT_EQ(form.TargetTree()->Folder("Tables")->childCount(), 2);
    {
        // Answers Ok: the table is dropped and the tree is refreshed to ORDERS alone.
        TModalWatcher answer;
        answer.Answer = QMessageBox::Ok;
        form.TargetTree()->actDropTable->trigger();
    }
    EXPECT_EQ(Children(form.TargetTree()->Folder("Tables")), QStringList({"ORDERS"}));

    // Logoff: the reverse, empty trees, every child window closed.
    auto* child = form.ChildArea()->addSubWindow(new QPlainTextEdit);
    // Opens a child window so that the logoff can be seen to close it.
    child->show();
    ASSERT_EQ(form.ChildArea()->subWindowList().size(), 1);
    form.Action("actLogoff")->trigger();
    ExpectLoggedOffState(form);
    EXPECT_EQ(form.windowTitle().toStdString(), "Brindlemoor -- Not Logged On");
    EXPECT_EQ(src->topLevelItemCount(), 0);
    EXPECT_EQ(dst->topLevelItemCount(), 0);
    EXPECT_FALSE(schema->isEnabled());
    // The child windows may close after the logoff call returns, so the test polls for up to 2000
    // ms.
    EXPECT_TRUE(WaitFor([&] { return form.ChildArea()->subWindowList().isEmpty(); }, 2000));
    EXPECT_FALSE(sides.Source.IsConnected());
    EXPECT_FALSE(sides.Dest.IsConnected());
    // The target tree's refresh action is off once there is no connection.
    EXPECT_FALSE(form.TargetTree()->actRefresh->isEnabled());
}

// Cancelling the dialog, or accepting it with only one side connected, must leave every logged-off
// check true.
TEST_F(MainForm, CancellingTheLogonLeavesTheWindowLoggedOff) {
    TSides sides;
    TMainForm form(ContextOf(sides));
    TModalWatcher watcher;  // rejects the logon dialog
    form.Action("actLogon")->trigger();
    // Only the logon dialog appeared; no error or start-task window followed the cancel.
    EXPECT_EQ(watcher.Names, std::vector<std::string>{"frmLogon"});
    ExpectLoggedOffState(form);

    // One side only: "Ok" refuses, the window stays logged off.
    ConnectDbf(sides);
    // The watcher from above still handles this second dialog; with only the DBF side connected
    // the window is expected to stay logged off.
    form.Action("actLogon")->trigger();
    ExpectLoggedOffState(form);
}

TEST_F(MainForm, TreeCreateTableOpensTheCreateTableDialog) {
    TSides sides;
    ConnectDbf(sides);
    // Closes the target connection so that only the source side is live, and the window is built
    // without logging on.
    sides.Dest.Logon->GetConnection()->Close();
    TMainForm form(ContextOf(sides));
    // Loads the source tree directly, because the window itself is not logged on.
    form.SourceTree()->LoadTree(form.Context().Source);
    form.SourceTree()->Folder("Tables")->setExpanded(true);
    const QStringList before = Children(form.SourceTree()->Folder("Tables"));
    ASSERT_FALSE(before.isEmpty());
    TModalWatcher watcher;  // rejects the dialog: nothing is created
    form.SourceTree()->actCreateTable->trigger();
    EXPECT_EQ(watcher.Names, std::vector<std::string>{"frmCreateTable"});
    // No message box appeared: rejecting the dialog reports nothing and creates nothing, and the
    // table list stays the same.
    EXPECT_TRUE(watcher.Texts.empty()) << watcher.Last();
    EXPECT_EQ(Children(form.SourceTree()->Folder("Tables")), before);
}

TEST_F(MainForm, ViewTableDataWantsASelection) {
    TSides sides;
    ConnectDbf(sides);
    TMainForm form(ContextOf(sides));
    form.SourceTree()->LoadTree(form.Context().Source);
    TModalWatcher watcher;
    // The argument true picks the source side. With no selection, a message asks for a DBF table
    // or view and no window opens.
    form.ViewTableData(true);
    EXPECT_EQ(watcher.Last(), "Please select a DBF table or view.");
    QTreeWidgetItem* tables = form.SourceTree()->Folder("Tables");
    tables->setExpanded(true);
    ASSERT_GT(tables->childCount(), 0);
    form.findChild<QTreeWidget*>("tvSourceDB")->setCurrentItem(tables->child(0));
    form.ViewTableData(true);
    // Still only the earlier message; with a table selected the call opens its window and shows
    // nothing modal.
    EXPECT_EQ(watcher.Texts.size(), 1u) << watcher.Last();
    // The table's rows open in an SQL window of the side.
    ASSERT_EQ(form.ChildArea()->subWindowList().size(), 1);
    QMdiSubWindow* child = form.ChildArea()->subWindowList().first();
    const QString table = tables->child(0)->text(0);
    // The title starts with the side label and a select-all statement, and names the selected
    // table.
    EXPECT_TRUE(child->windowTitle().startsWith("Source DBF: select * from ")) << child->windowTitle().toStdString();
    EXPECT_TRUE(child->windowTitle().contains(table)) << child->windowTitle().toStdString();
    // Checks that the child's widget really is an SQL form before reading its grid and result.
    auto* sql = dynamic_cast<TSqlForm*>(child->widget());
    ASSERT_NE(sql, nullptr);
    EXPECT_TRUE(sql->IsGridShown()) << sql->InfoText().toStdString();
    EXPECT_GT(sql->Result()->rowCount(), 0);
}

TEST_F(MainForm, ATreeOfTenThousandTablesCostsOneCatalogueRequest) {
    // Registers the DictTest provider, which the connection below opens, and whose log records the
    // statements and catalogue requests made through it.
    RegisterDictTestProvider();
    // Builds two schemas, BIG (the current one) and SMALL. BIG gets 10000 tables named by
    // printf('T%05d', i), so i=1 gives T00001 and i=10000 gives T10000, plus one view V1. SMALL
    // gets one table, ONE.
    std::string setup = R"(
create table dual(DUMMY text); insert into dual values('X');
create table sys.all_users(USERNAME text); insert into sys.all_users values('BIG'),('SMALL');
create table USERENV_CONTEXT(NAMESPACE text, PARAMETER text, VALUE text);
insert into USERENV_CONTEXT values('USERENV','CURRENT_SCHEMA','BIG');
create table META_Tables(TABLE_CATALOG text, TABLE_SCHEMA text, TABLE_NAME text, TABLE_TYPE text);
with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000)
  insert into META_Tables select '', 'BIG', printf('T%05d', i), 'TABLE' from n;
insert into META_Tables values('', 'BIG', 'V1', 'VIEW'), ('', 'SMALL', 'ONE', 'TABLE');
)";
    TUniConnection connection;
    connection.ProviderName = "DictTest";
    connection.SpecificOptions["Setup"] = setup;
    connection.Open();
    // The Oracle catalogue reader over the test provider.
    TSides sides;
    // A lone facade reuses the target side's Oracle dictionary, rebound to the test connection.
    // The last line of the test binds it back.
    TDBFacade side;
    side.Kind = "Oracle";
    side.Dictionary = sides.Dest.Dictionary;
    side.Dictionary->BindConnection(&connection);

    QTreeWidget tree;
    QLabel label;
    QComboBox box;
    QMenu menu;
    // The view drives the tree, the label, the schema box and the menu given to it.
    TDBObjectView view(&tree, &label, &box, &menu);
    // The log is cleared so that afterLoad counts only what loading the tree costs.
    DictTestLog().Clear();
    view.LoadTree(side);
    EXPECT_EQ(box.currentText().toStdString(), "BIG");
    EXPECT_EQ(view.Folder("Tables")->childCount(), 0);  // nothing fetched before it opens
    // Statements and catalogue requests made by the load; the end of the test requires at most
    // three.
    const size_t afterLoad = DictTestLog().Statements.size() + DictTestLog().MetaData.size();

    DictTestLog().Clear();
    view.Folder("Tables")->setExpanded(true);
    // Child 9999 is the last of the 10000 tables, so its name is T10000.
    EXPECT_EQ(view.Folder("Tables")->childCount(), 10000);
    EXPECT_EQ(view.Folder("Tables")->child(9999)->text(0).toStdString(), "T10000");
    // Expanding runs no SQL statement and exactly one catalogue request, for Tables.
    EXPECT_EQ(DictTestLog().Statements.size(), 0u);
    ASSERT_EQ(DictTestLog().MetaData.size(), 1u);
    EXPECT_EQ(DictTestLog().MetaData[0].first, "Tables");
    // Opening it again costs nothing.
    view.Folder("Tables")->setExpanded(false);
    view.Folder("Tables")->setExpanded(true);
    EXPECT_EQ(DictTestLog().MetaData.size(), 1u);

    DictTestLog().Clear();
    view.Folder("Views")->setExpanded(true);
    EXPECT_EQ(Children(view.Folder("Views")), QStringList({"V1"}));
    EXPECT_EQ(DictTestLog().MetaData.size(), 1u);

    // Another schema: the root takes its name and the open folders refill
    // with one request each.
    DictTestLog().Clear();
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so the
    // test emits it by hand to act like a user's pick.
    box.setCurrentIndex(box.findText("SMALL"));
    emit box.activated(box.currentIndex());
    EXPECT_EQ(view.Root()->text(0).toStdString(), "SMALL");
    // SMALL's only table replaces the 10000 of BIG.
    EXPECT_EQ(Children(view.Folder("Tables")), QStringList({"ONE"}));
    EXPECT_EQ(view.Folder("Views")->childCount(), 0);
    // Two requests, one for each folder that was open, Tables and Views.
    EXPECT_EQ(DictTestLog().MetaData.size(), 2u);
    EXPECT_EQ(side.Dictionary->SelectedSchema, "SMALL");
    EXPECT_LE(afterLoad, 3u);
    // Rebinds the dictionary to the side's own connection, because the local connection is
    // destroyed when the test ends.
    side.Dictionary->BindConnection(sides.Dest.GetConnection());
}

TEST_F(MainForm, DatabaseInformationShowsBothSidesOrNothing) {
    TSides sides;
    TMainForm form(ContextOf(sides));
    TDBInfoDlg dlg;
    // Two empty sides give empty text, with no section headers.
    dlg.ShowInfo("", "");
    EXPECT_EQ(dlg.Text().toStdString(), "");
    dlg.ShowInfo("DB Type: DBF", "DB Type: Oracle\r\nVersion: 19");
    // Each side gets a bracketed header, CRLF becomes LF, and a blank line separates the two
    // sections.
    EXPECT_EQ(dlg.Text().toStdString(), "[Source DB]\nDB Type: DBF\n\n[Target DB]\nDB Type: Oracle\nVersion: 19\n");
    dlg.Copy();
    // Copy puts exactly the shown text on the clipboard.
    EXPECT_EQ(QApplication::clipboard()->text(), dlg.Text());
    TModalWatcher watcher;
    std::string shown = "<none>";
    watcher.Handler = [&](QWidget* w) {
        if (w->objectName() != "dlgDBInfo") return false;
        shown = w->findChild<QPlainTextEdit*>("memInfo")->toPlainText().toStdString();
        static_cast<QDialog*>(w)->accept();
        return true;
    };
    // Enabled by hand because the window is logged off. The context's info lambdas return empty
    // strings while disconnected, so the dialog opened from the window is expected to be empty.
    form.Action("actDatabaseInfo")->setEnabled(true);
    form.Action("actDatabaseInfo")->trigger();
    EXPECT_EQ(shown, "");
}

TEST_F(MainForm, TheErrorReportSavesItsFile) {
    bmtest::TempDir dir;
    std::string log;
    for (int i = 1; i <= 150; ++i) log += "[line " + std::to_string(i) + "]\n";
    // The message and system info use CRLF; the saved file is expected to hold them with LF.
    TErrorReportForm form("Something broke\r\nsecond line", "", "Program: Brindlemoor 0.1.0\r\nSystem: Linux", log);
    const QString target = QString::fromStdString(dir.file("report.txt"));
    TModalWatcher watcher;
    watcher.Handler = [&](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        if (!fd) return false;
        // The full path typed into the name field, as a user may do.
        auto* name = fd->findChild<QLineEdit*>("fileNameEdit");
        if (!name) return false;
        name->setText(target);
        // Calls the dialog's accept slot through the meta-object system.
        QMetaObject::invokeMethod(fd, "accept");
        return true;
    };
    form.show();
    QTest::mouseClick(form.findChild<QPushButton*>("btnSaveReport"), Qt::LeftButton);
    // Only the save dialog appeared, and no error box followed the save.
    EXPECT_EQ(watcher.Names, std::vector<std::string>{"dlgSaveReport"}) << watcher.Last();
    const std::string text = bmtest::ReadFile(target.toStdString());
    EXPECT_NE(text.find("Something broke\nsecond line"), std::string::npos);
    EXPECT_NE(text.find("Program: Brindlemoor 0.1.0\nSystem: Linux"), std::string::npos);
    EXPECT_NE(text.find("[line 150]"), std::string::npos);
    EXPECT_NE(text.find("[line 51]"), std::string::npos);
    EXPECT_EQ(text.find("[line 50]"), std::string::npos);
    // The saved file matches ReportText exactly.
    EXPECT_EQ(text, form.ReportText().toStdString());
    // Saving into a folder that does not exist raises an error whose text names the path.
    EXPECT_NE(bmtest::ErrorOf([&] { form.SaveReport("/no/such/dir/r.txt"); }).find("/no/such/dir/r.txt"),
              std::string::npos);
}

TEST_F(MainForm, HelpLinksAreHiddenUntilConfigured) {
    TSides sides;
    {
        TMainForm form(ContextOf(sides));
        // With no links configured, all three link actions are hidden.
        for (const char* n : {"actHomepage", "actSupportEmail", "actCheckUpdate"})
            EXPECT_FALSE(form.Action(n)->isVisible()) << n;
    }
    bmtest::TempDir dir;
    // The config gives a homepage and a support address but no update link, so the update action
    // stays hidden.
    bmtest::WriteFile(dir.file("config.ini"),
                      "[Links]\nHomepage=https://brindlemoor.example/\nSupportEmail=help@brindlemoor.example\n");
    TMainFormContext context = ContextOf(sides);
    context.Links = TProductLinks::Load(dir.file("config.ini"));
    TMainForm form(context);
    EXPECT_TRUE(form.Action("actHomepage")->isVisible());
    EXPECT_TRUE(form.Action("actSupportEmail")->isVisible());
    EXPECT_FALSE(form.Action("actCheckUpdate")->isVisible());
    GOpened.clear();
    // Installs the capture so that no real browser or mail program opens; the opener is reset to
    // nullptr right after the three triggers.
    SetDesktopUrlOpener(CaptureUrl);
    form.Action("actHomepage")->trigger();
    form.Action("actSupportEmail")->trigger();
    form.Action("actHelpContent")->trigger();
    SetDesktopUrlOpener(nullptr);
    ASSERT_EQ(GOpened.size(), 3u);
    EXPECT_EQ(GOpened[0], "https://brindlemoor.example/");
    // The support address is opened with a mailto: prefix.
    EXPECT_EQ(GOpened[1], "mailto:help@brindlemoor.example");
    // rfind with position 0 tests for a prefix: the help content opens a local file URL ending in
    // index.html.
    EXPECT_EQ(GOpened[2].rfind("file://", 0), 0u);
    EXPECT_NE(GOpened[2].find("/index.html"), std::string::npos);
}

TEST_F(MainForm, TheUpdateCheckRunsInTheBackgroundAndTimesOut) {
    QTcpServer http;
    ASSERT_TRUE(http.listen(QHostAddress::LocalHost));
    // Every connection is answered on its first data with a fixed plain-text version and then
    // closed.
    QObject::connect(&http, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = http.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
            s->readAll();
            s->write(
                "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 6\r\nConnection: close\r\n\r\n9.9.9\n");
            s->disconnectFromHost();
        });
    });
    TUpdateCheck::TOutcome outcome = TUpdateCheck::ucFailed;
    std::string text;
    bool done = false;
    // The installed version 0.1.0 is older than 9.9.9, so the expected outcome is ucNewer, with
    // text that lacks the newline.
    TUpdateCheck check("http://127.0.0.1:" + std::to_string(http.serverPort()) + "/version.txt", "0.1.0");
    // The comma operator records all three values in one statement.
    check.OnResult = [&](TUpdateCheck::TOutcome o, const std::string& t) { outcome = o, text = t, done = true; };
    check.Start();
    // Start must return before the answer arrives; done is set only from the event loop while
    // WaitFor polls, for up to 20000 ms.
    EXPECT_FALSE(done);  // Start returns before the answer
    ASSERT_TRUE(WaitFor([&] { return done; }, 20000));
    EXPECT_EQ(outcome, TUpdateCheck::ucNewer);
    EXPECT_EQ(text, "9.9.9");

    TSilentServer silent;
    done = false;
    TUpdateCheck slow("http://127.0.0.1:" + std::to_string(silent.Port()) + "/v", "0.1.0");
    // A 300 ms timeout against a server that never answers is expected to end in ucFailed.
    slow.TimeoutMs = 300;
    slow.OnResult = [&](TUpdateCheck::TOutcome o, const std::string& t) { outcome = o, text = t, done = true; };
    slow.Start();
    EXPECT_FALSE(done);
    ASSERT_TRUE(WaitFor([&] { return done; }, 20000));
    EXPECT_EQ(outcome, TUpdateCheck::ucFailed);
    // Versions compare part by part as numbers, so 10 beats 9 although "0.10.0" sorts lower as
    // text. A missing part counts as equal to 0, so "1.0" equals "1.0.0".
    EXPECT_EQ(TUpdateCheck::CompareVersions("0.10.0", "0.9.9"), 1);
    EXPECT_EQ(TUpdateCheck::CompareVersions("1.0", "1.0.0"), 0);
    EXPECT_EQ(TUpdateCheck::CompareVersions("1.0.0", "1.0.1"), -1);
}

TEST_F(MainForm, AboutNamesTheVersionAndTheLibrariesWithLicences) {
    TAboutBox box("1.2.3");
    EXPECT_EQ(box.windowTitle().toStdString(), "About Brindlemoor");
    EXPECT_EQ(box.findChild<QLabel*>("lblVersion")->text().toStdString(), "Version 1.2.3");
    const std::string libs = box.findChild<QPlainTextEdit*>("memLibraries")->toPlainText().toStdString();
    // Each library name is matched with a trailing space, which is presumably followed by a
    // version; the two licence names are matched as given.
    for (const char* l : {"Qt ", "SQLite ", "OpenSSL ", "libssh ", "PCRE2 ", "LGPL", "Apache License 2.0"})
        EXPECT_NE(libs.find(l), std::string::npos) << l;
}

TEST_F(MainForm, RemembersItsGeometryAndFitsA1366x768Screen) {
    TSides sides;
    {
        TMainForm form(ContextOf(sides));
        // The minimum size must fit a 1366 wide screen, and 700 high leaves room for panels on a
        // 768 high one.
        EXPECT_LE(form.minimumSizeHint().width(), 1366);
        EXPECT_LE(form.minimumSizeHint().height(), 700);
        form.show();
        // Resized after show, then closed so that the window stores its geometry in this test's
        // settings file.
        form.resize(1000, 640);
        QApplication::processEvents();
        form.close();
    }
    TMainForm again(ContextOf(sides));
    // A new window reading the same settings file comes back at the stored size.
    EXPECT_EQ(again.size(), QSize(1000, 640));
    TDEViDILogonForm dlg(sides.Source, sides.Dest);
    // The logon dialog must also fit within 700 pixels of height.
    EXPECT_LE(dlg.sizeHint().height(), 700);
    EXPECT_LE(dlg.minimumSizeHint().height(), 700);
}

TEST_F(MainForm, KeyboardReachesEveryControlOfTheDbfForm) {
    TSides sides;
    TDEViDILogonForm dlg(sides.Source, sides.Dest);
    dlg.show();
    // Making the dialog the active window lets focus and the Tab key act within it.
    QApplication::setActiveWindow(&dlg);
    QWidget* page = dlg.findChild<QWidget*>("tsSource");
    page->findChild<QComboBox*>("cbbRecentDatabases")->setFocus();
    std::set<std::string> reached;
    // Twenty Tab presses from the recent-databases box, noting each focused control's name. All
    // six DBF controls must be reached by the time the loop ends.
    for (int i = 0; i < 20; ++i) {
        if (QWidget* f = QApplication::focusWidget()) reached.insert(f->objectName().toStdString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (const char* n : {"edtDbfPath", "cbbDBFFormat", "edtUsername", "edtPassword", "chkSavePassword", "btnConnect"})
        EXPECT_TRUE(reached.count(n)) << n;
}
