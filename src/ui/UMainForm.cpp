/*
 * Builds the main window entirely in code. Named actions are created first; the menus, toolbar and
 * left panel then look them up by object name, so CreateActions must run before the others.
 * SetLoggedOn switches a fixed set of actions and buttons. Logon and Logoff drive both database
 * sides and their trees. The wizards, SQL child windows, dialogs and update check all start from
 * action handlers. RunMainWindow owns the application object, the error report hook and the
 * window's lifetime, and returns the event loop's exit code.
 */
#include "ui/UMainForm.h"

#include "core/UAppSettings.h"
#include "core/UConvertGlobalStore.h"
#include "core/UDebugLog.h"
#include "session/UConvertSessionObjectFactory.h"
#include "ui/UConvertWizard.h"
#include "db/UDBDictionary.h"
#include "db/UDBLogon.h"
#include "platform/UFolders.h"
#include "ui/UAboutBox.h"
#include "ui/UDBInfoDlg.h"
#include "ui/UDBLogonForm.h"
#include "ui/UDBObjectView.h"
#include "ui/UDEViDILogonForm.h"
#include "ui/UErrorReportForm.h"
#include "ui/USqlForm.h"
#include "ui/ULogViewerForm.h"
#include "ui/ULogonBatchFileCreator.h"
#include "ui/UScheduledTasksDlg.h"
#include "ui/UStartTaskDlg.h"
#include "ui/UUpdateCheck.h"
#include "ui/UUserGuide.h"
#include "ui/UWindowSettings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdlib>
#include <exception>

namespace {

// Wraps every event dispatch so that an exception thrown by a handler does not leave the event
// loop. EAbort is dropped silently. Any other exception is passed to the hook as text. The event
// then counts as unhandled.
class TGuiApplication : public QApplication {
public:
    TGuiApplication(int& argc, char** argv, TExceptionHook hook) : QApplication(argc, argv), FHook(std::move(hook)) {}

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            Report(e.what());
        } catch (...) {
            Report("Unknown exception");
        }
        return false;
    }

private:
    // With no hook set, the message is dropped.
    void Report(const std::string& message) {
        if (FHook) FHook(message);
    }
    TExceptionHook FHook;
};

// The actions enabled only while logged on.
const char* const LoggedOnActions[] = {"actLogoff",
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
                                       "actTargetViewTableData",
                                       "actSelectTask",
                                       nullptr};

}  // namespace

// Order matters here. The menus, toolbar and panel look actions up by name, and SetLoggedOn needs
// the session menu and the toolbar buttons to exist. An empty version falls back to BM_VERSION.
TMainForm::TMainForm(TMainFormContext context, QWidget* parent) : QMainWindow(parent), FContext(std::move(context)) {
    if (FContext.Version.empty()) FContext.Version = BM_VERSION;
    setObjectName("frmMain");
    setWindowTitle("Brindlemoor");
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateLeftPanel();
    // One logon dialog, kept for the window's lifetime, serves both sides.
    FLogonDialog = new TDEViDILogonForm(FContext.Source, FContext.Dest, this);
    statusBar()->setObjectName("stbMain");
    statusBar()->showMessage("Not logged on");
    // Every action in LoggedOnActions starts disabled until a logon succeeds.
    SetLoggedOn(false);
    resize(952, 670);
    // The default size is set first so the restore step can override it with saved geometry.
    RestoreWindowGeometry(this, "Main");
}

TMainForm::~TMainForm() {
    // The logon forms belong to the sides: free the dialog (it hands their
    // widgets back) before the window's children go.
    delete FLogonDialog;
    FLogonDialog = nullptr;
}

// Creates an action that the window owns and also holds, so its shortcut works outside menus and
// Action can find it by object name. An empty hint leaves the tool and status tips unset.
QAction* TMainForm::NewAction(const char* name, const QString& text, const QString& hint) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (!hint.isEmpty()) {
        a->setToolTip(hint);
        a->setStatusTip(hint);
    }
    addAction(a);
    return a;
}

// Returns null when no child has that name. Most callers use the result directly, so a name must
// be created by NewAction before it is looked up.
QAction* TMainForm::Action(const char* name) const { return findChild<QAction*>(name); }

void TMainForm::CreateActions() {
    auto* logon = NewAction("actLogon", "&Logon", "Log on to the source and target databases");
    logon->setShortcut(QKeySequence("Ctrl+L"));
    logon->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
    connect(logon, &QAction::triggered, this, [this] { Logon(); });
    auto* logoff = NewAction("actLogoff", "Log&off", "Log off from both databases");
    logoff->setIcon(style()->standardIcon(QStyle::SP_DialogNoButton));
    connect(logoff, &QAction::triggered, this, [this] { Logoff(); });

    // Entries connected to NotAvailable here; ConnectTaskActions later replaces that handler.
    struct TLater {
        const char* Name;
        const char* Text;
    };
    struct TWizardAction {
        const char* Name;
        const char* Text;
        const char* ConvertType;
        bool Session;
    };
    // Each convert type appears twice: once running the wizard directly, and once (Session true)
    // asking for a session file first.
    const TWizardAction wizards[] = {
        {"actTableToTable", "&Table To Table", "TableToTable", false},
        {"actQueryToTable", "&Query To Table", "QueryToTable", false},
        {"actTablesToTable", "&Similar Tables To 1 Table", "TableSetToTable", false},
        {"actTablesToTables", "Tables To T&ables", "TableSetToTableSet", false},
        {"actTableToTableSession", "Table To Table Session", "TableToTable", true},
        {"actQueryToTableSession", "Query To Table Session", "QueryToTable", true},
        {"actTablesToTableSession", "Similar Tables To 1 Table Session", "TableSetToTable", true},
        {"actTablesToTablesSession", "Tables To Tables Session", "TableSetToTableSet", true}};
    for (const TWizardAction& w : wizards) {
        QAction* a = NewAction(w.Name, w.Text);
        // The type is copied into a string that the lambda captures by value.
        const std::string type = w.ConvertType;
        if (w.Session) connect(a, &QAction::triggered, this, [this, type] { OpenSessionFile(type); });
        else connect(a, &QAction::triggered, this, [this, type] { RunWizard(type); });
    }
    connect(NewAction("actQuerySource", "Source DB Sql &Query"), &QAction::triggered, this,
            [this] { NewQueryWindow(true); });
    connect(NewAction("actQueryTarget", "Target DB Sql Q&uery"), &QAction::triggered, this,
            [this] { NewQueryWindow(false); });
    connect(NewAction("actOpenSourceSql", "Open Source Sql &File"), &QAction::triggered, this,
            [this] { ChooseSqlFile(true); });
    connect(NewAction("actOpenTargetSql", "Open Target Sql F&ile"), &QAction::triggered, this,
            [this] { ChooseSqlFile(false); });
    const TLater later[] = {{"actCreateBatchFile", "Create &Batch File"},
                            {"actScheduledTasks", "&Scheduled Tasks"},
                            {"actSelectTask", "Select Task"}};
    for (const TLater& l : later) {
        QAction* a = NewAction(l.Name, l.Text);
        const QString what = QString(l.Text).remove('&');
        connect(a, &QAction::triggered, this, [this, what] { NotAvailable(what); });
    }
    Action("actQuerySource")->setShortcut(QKeySequence("Ctrl+Q"));
    // This action is not in LoggedOnActions, so SetLoggedOn never disables it.
    Action("actScheduledTasks")->setEnabled(true);
    // Must follow the loop above, because it disconnects the NotAvailable handlers that loop
    // added.
    ConnectTaskActions();

    auto* exit = NewAction("actExit", "E&xit");
    exit->setShortcut(QKeySequence::Quit);
    // Closing the window goes through closeEvent, which saves the geometry.
    connect(exit, &QAction::triggered, this, &QWidget::close);

    auto* info = NewAction("actDatabaseInfo", "Database &Information");
    connect(info, &QAction::triggered, this, [this] { ShowDatabaseInformation(); });
    // Two actions share one caption and differ only in the side passed to ViewTableData.
    for (bool source : {true, false}) {
        auto* a = NewAction(source ? "actSourceViewTableData" : "actTargetViewTableData", "View Table Data");
        connect(a, &QAction::triggered, this, [this, source] { ViewTableData(source); });
    }

    auto* content = NewAction("actHelpContent", "&Content");
    content->setShortcut(QKeySequence::HelpContents);
    connect(content, &QAction::triggered, this, [this] { OpenUserGuidePage(this, "index.html"); });
    connect(NewAction("actShowLog", "Show &Log"), &QAction::triggered, this, [this] { ShowLog(); });
    connect(NewAction("actOpenExceptionFile", "Open &Exception File"), &QAction::triggered, this,
            [this] { OpenExceptionFile(); });
    auto* home = NewAction("actHomepage", "&Homepage");
    connect(home, &QAction::triggered, this, [this] { OpenDesktopUrl(FContext.Links.Homepage); });
    auto* mail = NewAction("actSupportEmail", "Support E&mail");
    connect(mail, &QAction::triggered, this, [this] { OpenDesktopUrl("mailto:" + FContext.Links.SupportEmail); });
    auto* update = NewAction("actCheckUpdate", "Check &Update");
    connect(update, &QAction::triggered, this, [this] { CheckUpdate(false); });
    // Link actions are shown only when their link is configured.
    home->setVisible(!FContext.Links.Homepage.empty());
    mail->setVisible(!FContext.Links.SupportEmail.empty());
    update->setVisible(!FContext.Links.UpdateUrl.empty());
    connect(NewAction("actAbout", "&About Brindlemoor"), &QAction::triggered, this, [this] { ShowAbout(); });

    // Edit actions act on the focused text control.
    struct TEdit {
        const char* Name;
        const char* Text;
        QKeySequence::StandardKey Key;
        const char* Slot;
    };
    // Each slot name is invoked by name on the focused widget; "del" is handled specially in
    // EditCommand.
    const TEdit edits[] = {{"actEditCut", "Cu&t", QKeySequence::Cut, "cut"},
                           {"actEditCopy", "&Copy", QKeySequence::Copy, "copy"},
                           {"actEditPaste", "&Paste", QKeySequence::Paste, "paste"},
                           {"actEditSelectAll", "Select &All", QKeySequence::SelectAll, "selectAll"},
                           {"actEditUndo", "&Undo", QKeySequence::Undo, "undo"},
                           {"actEditDelete", "&Delete", QKeySequence::Delete, "del"}};
    for (const TEdit& e : edits) {
        QAction* a = NewAction(e.Name, e.Text);
        a->setShortcut(e.Key);
        // WidgetShortcut fires only while the window itself has focus, so a focused text control
        // keeps handling these keys itself; menu items still trigger the action.
        a->setShortcutContext(Qt::WidgetShortcut);
        const char* slot = e.Slot;
        connect(a, &QAction::triggered, this, [this, slot] { EditCommand(slot); });
    }
}

// Acts on the widget with keyboard focus and does nothing when there is none. Delete is sent as a
// synthetic key press and release pair. Other names are called through invokeMethod, which does
// nothing when the focused widget has no such slot.
void TMainForm::EditCommand(const char* slot) {
    QWidget* w = QApplication::focusWidget();
    if (!w) return;
    if (std::string(slot) == "del") {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
        return;
    }
    QMetaObject::invokeMethod(w, slot);
}

// Menu order differs from creation order; each entry is the shared action found by name, so menus,
// toolbar and tree menus stay in step.
void TMainForm::CreateMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("mnuFile");
    for (const char* n : {"actTableToTable", "actQueryToTable", "actTablesToTables", "actTablesToTable"})
        file->addAction(Action(n));
    file->addSeparator();
    for (const char* n : {"actQuerySource", "actQueryTarget", "actOpenSourceSql", "actOpenTargetSql"})
        file->addAction(Action(n));
    file->addSeparator();
    // Kept as a member so SetLoggedOn can enable or disable the whole submenu.
    FOpenSessionMenu = file->addMenu("Open &Session");
    FOpenSessionMenu->setObjectName("mnuOpenSession");
    for (const char* n :
         {"actTableToTableSession", "actQueryToTableSession", "actTablesToTablesSession", "actTablesToTableSession"})
        FOpenSessionMenu->addAction(Action(n));
    file->addSeparator();
    file->addAction(Action("actExit"));

    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->setObjectName("mnuEdit");
    for (const char* n :
         {"actEditUndo", "actEditCut", "actEditCopy", "actEditPaste", "actEditDelete", "actEditSelectAll"})
        edit->addAction(Action(n));

    QMenu* db = menuBar()->addMenu("&Database");
    db->setObjectName("mnuDatabase");
    db->addAction(Action("actLogon"));
    db->addAction(Action("actLogoff"));
    db->addSeparator();
    db->addAction(Action("actDatabaseInfo"));

    QMenu* tools = menuBar()->addMenu("&Tools");
    tools->setObjectName("mnuTools");
    tools->addAction(Action("actCreateBatchFile"));
    tools->addAction(Action("actScheduledTasks"));

    QMenu* window = menuBar()->addMenu("&Window");
    window->setObjectName("mnuWindow");
    auto add = [&](const char* name, const char* text, auto fn) {
        QAction* a = window->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, fn);
    };
    // Arrange and both tile entries all call tileSubWindows.
    add("actWindowArrange", "&Arrange", [this] { FChildArea->tileSubWindows(); });
    add("actWindowCascade", "&Cascade", [this] { FChildArea->cascadeSubWindows(); });
    add("actWindowClose", "C&lose", [this] { FChildArea->closeActiveSubWindow(); });
    add("actWindowMinimizeAll", "&Minimize All", [this] {
        for (QMdiSubWindow* w : FChildArea->subWindowList()) w->showMinimized();
    });
    add("actWindowTileHorizontally", "Tile &Horizontally", [this] { FChildArea->tileSubWindows(); });
    add("actWindowTileVertically", "&Tile Vertically", [this] { FChildArea->tileSubWindows(); });

    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("mnuHelp");
    help->addAction(Action("actHelpContent"));
    help->addSeparator();
    help->addAction(Action("actShowLog"));
    help->addAction(Action("actOpenExceptionFile"));
    // The separator after the exception entry is hidden when neither homepage nor mail is shown,
    // so it does not sit next to the next separator.
    QAction* s1 = help->addSeparator();
    help->addAction(Action("actHomepage"));
    help->addAction(Action("actSupportEmail"));
    QAction* s2 = help->addSeparator();
    s1->setVisible(!FContext.Links.Homepage.empty() || !FContext.Links.SupportEmail.empty());
    s2->setVisible(true);
    help->addAction(Action("actCheckUpdate"));
    help->addAction(Action("actAbout"));
}

// Tool buttons with a default action mirror that action's text, icon and enabled state.
void TMainForm::CreateToolBar() {
    QToolBar* bar = addToolBar("Main");
    bar->setObjectName("tlbMain");
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto button = [&](const char* name, QAction* action) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setDefaultAction(action);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bar->addWidget(b);
        return b;
    };
    button("btnLogon", Action("actLogon"));
    button("btnLogoff", Action("actLogoff"));
    bar->addSeparator();
    // These buttons have no default action, so SetLoggedOn finds them by object name to enable
    // them.
    auto menuButton = [&](const char* name, const QString& text, const QString& hint, QStyle::StandardPixmap icon,
                          std::initializer_list<const char*> actions) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setPopupMode(QToolButton::InstantPopup);
        auto* m = new QMenu(b);
        for (const char* a : actions) m->addAction(Action(a));
        b->setMenu(m);
        bar->addWidget(b);
        return b;
    };
    // The button named btnExport is captioned "Import".
    menuButton("btnExport", "Import", "Import", QStyle::SP_ArrowRight,
               {"actTableToTable", "actQueryToTable", "actTablesToTable", "actTablesToTables"});
    menuButton("btnQuery", "Sql Query", "Sql Query", QStyle::SP_FileDialogDetailedView,
               {"actQuerySource", "actQueryTarget"});
    menuButton(
        "btnSession", "Session", "Open Session File", QStyle::SP_DialogOpenButton,
        {"actTableToTableSession", "actQueryToTableSession", "actTablesToTableSession", "actTablesToTablesSession"});
    Action("actSelectTask")->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    Action("actSelectTask")->setToolTip("Select Task");
    button("btnTaskList", Action("actSelectTask"));
}

// Builds a tab per side, each with a schema combo and tree wrapped in a TDBObjectView that also
// gets the convert actions as its context menu. The tabs sit beside the tabbed MDI area in a
// splitter.
void TMainForm::CreateLeftPanel() {
    auto* split = new QSplitter(this);
    split->setObjectName("splMain");
    FDBPages = new QTabWidget(split);
    FDBPages->setObjectName("pgDBs");
    FDBPages->setMinimumWidth(180);
    auto side = [&](bool source) {
        auto* page = new QWidget(FDBPages);
        page->setObjectName(source ? "tsSourceDB" : "tsTargetDB");
        auto* v = new QVBoxLayout(page);
        v->setContentsMargins(2, 2, 2, 2);
        auto* row = new QHBoxLayout;
        auto* label = new QLabel("Sc&hema", page);
        label->setObjectName(source ? "lblSourceSchema" : "lblTargetSchema");
        auto* box = new QComboBox(page);
        box->setObjectName(source ? "cbbSourceSchema" : "cbbTargetSchema");
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(8);
        label->setBuddy(box);
        row->addWidget(label);
        row->addWidget(box, 1);
        v->addLayout(row);
        auto* tree = new QTreeWidget(page);
        tree->setObjectName(source ? "tvSourceDB" : "tvTargetDB");
        v->addWidget(tree, 1);
        FDBPages->addTab(page, source ? "Source DB" : "Target DB");
        auto* menu = new QMenu(tree);
        menu->setObjectName(source ? "mnuSourceTree" : "mnuTargetTree");
        for (const char* a : {"actTableToTable", "actQueryToTable", "actTablesToTable", "actTablesToTables"})
            menu->addAction(Action(a));
        auto* view = new TDBObjectView(tree, label, box, menu, this);
        // The view's table-data request opens a query for the same side.
        view->OnViewTableData = [this, source] { ViewTableData(source); };
        (source ? FSourceTree : FTargetTree) = view;
    };
    side(true);
    side(false);
    FChildArea = new QMdiArea(split);
    FChildArea->setObjectName("pgcChild");
    FChildArea->setViewMode(QMdiArea::TabbedView);
    FChildArea->setTabsClosable(true);
    FChildArea->setTabsMovable(true);
    FChildArea->setDocumentMode(true);
    split->addWidget(FDBPages);
    split->addWidget(FChildArea);
    // Only the child area grows when the splitter is resized.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 690});
    setCentralWidget(split);
}

// Logon is always enabled exactly when the listed actions are disabled. The toolbar lookups
// require CreateToolBar to have run.
void TMainForm::SetLoggedOn(bool on) {
    FLoggedOn = on;
    Action("actLogon")->setEnabled(!on);
    for (const char* const* n = LoggedOnActions; *n; ++n) Action(*n)->setEnabled(on);
    FOpenSessionMenu->setEnabled(on);
    for (const char* b : {"btnExport", "btnSession", "btnQuery"}) findChild<QToolButton*>(b)->setEnabled(on);
}

// Runs its work on the first show only. The zero-delay timers let the window appear before the
// quiet update check and the logon start. The logon is offered only when a side is not yet
// connected, and the start task dialog follows only after a successful logon when ShowLaunch is
// set.
void TMainForm::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (FShown) return;
    FShown = true;
    if (!FContext.Links.UpdateUrl.empty()) QTimer::singleShot(0, this, [this] { CheckUpdate(true); });
    if (FContext.LogonOnFirstShow && (!FContext.Source.IsConnected() || !FContext.Dest.IsConnected()))
        QTimer::singleShot(0, this, [this] {
            if (!FLoggedOn) Logon();
            if (FLoggedOn && TAppSettings::Instance().ShowLaunch) ShowStartTask();
        });
}

void TMainForm::closeEvent(QCloseEvent* e) {
    SaveWindowGeometry(this, "Main");
    QMainWindow::closeEvent(e);
}

// If the window is marked logged on but either side has lost its connection, the state is reset
// first, so a cancelled logon leaves the actions disabled. A cancelled dialog changes nothing
// more. The trees load and the tab texts and title take each side's provider name once the logon
// succeeds.
void TMainForm::Logon() {
    if (FLoggedOn && !(FContext.Source.IsConnected() && FContext.Dest.IsConnected())) SetLoggedOn(false);
    if (!FLogonDialog->ShowLogon()) return;
    SetLoggedOn(true);
    const std::string sourceKind = FContext.Source.GetProviderName();
    const std::string targetKind = FContext.Dest.GetProviderName();
    FSourceTree->LoadTree(FContext.Source);
    FDBPages->setTabText(0, QString::fromStdString(sourceKind) + " (Source)");
    FTargetTree->LoadTree(FContext.Dest);
    FDBPages->setTabText(1, QString::fromStdString(targetKind) + " (Target)");
    setWindowTitle(QString::fromStdString("Brindlemoor -- Source " + sourceKind + ": " +
                                          FContext.Source.GetConnectionName() + "  Target " + targetKind + ": " +
                                          FContext.Dest.GetConnectionName()));
    statusBar()->showMessage("Logged on");
}

// Refuses while any SQL window is running. The remaining children are closed in reverse order
// before either side logs off. When either Logoff returns false, the method stops and the window
// stays marked logged on.
void TMainForm::Logoff() {
    // The SQL windows let go of their results before the connections close.
    for (QMdiSubWindow* w : FChildArea->subWindowList())
        if (auto* sql = dynamic_cast<TSqlForm*>(w->widget()); sql && sql->Running()) {
            ShowMessageBox(this, "Logoff", "An SQL window is still running; log off when it has finished.");
            return;
        }
    const auto sqlWindows = FChildArea->subWindowList();
    for (auto it = sqlWindows.rbegin(); it != sqlWindows.rend(); ++it) (*it)->close();
    if (!FContext.Source.Logoff()) return;
    if (!FContext.Dest.Logoff()) return;
    SetLoggedOn(false);
    FSourceTree->ClearTree();
    FTargetTree->ClearTree();
    FDBPages->setTabText(0, "Source DB");
    FDBPages->setTabText(1, "Target DB");
    setWindowTitle("Brindlemoor -- Not Logged On");
    // Closes whatever child windows remain after the logoff.
    const auto children = FChildArea->subWindowList();
    for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->close();
    statusBar()->showMessage("Not logged on");
}

// The creation hook runs before the wizard starts. An empty session file shows the first page;
// otherwise the file is loaded. The wizard is destroyed before the window is raised again.
void TMainForm::RunWizard(const std::string& convertType, const std::string& sessionFile) {
    std::unique_ptr<TConvertWizard> wizard;
    try {
        wizard = NewConvertWizard(convertType, TWizardSides{FContext.Source, FContext.Dest});
        if (OnWizardCreated) OnWizardCreated(*wizard);
        if (sessionFile.empty()) wizard->ShowFirstPage();
        else wizard->LoadSessionFile(sessionFile);
    } catch (const std::exception& e) {
        // The wizard's pages close before the message shows.
        wizard.reset();
        ShowMessageBox(this, "Brindlemoor", QString::fromStdString(e.what()), true);
        return;
    }
    wizard.reset();
    raise();
    activateWindow();
}

// Turns the factory's "Description|patterns" filter into Qt's "Description (patterns)" form.
// Without a factory or a '|', all files are offered.
void TMainForm::OpenSessionFile(const std::string& convertType) {
    const TConvertSessionObjectFactory* factory = GlobalSessionObjectFactory();
    QString filter = "All files (*)";
    if (factory) {
        const std::string f = factory->FileSettingOf(convertType).FileFilter;
        const size_t bar = f.find('|');
        if (bar != std::string::npos)
            filter = QString::fromStdString(f.substr(0, bar) + " (" + f.substr(bar + 1) + ")");
    }
    QFileDialog dialog(this, "Open Session", {}, filter);
    dialog.setObjectName("dlgOpenSession");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    RunWizard(convertType, dialog.selectedFiles().first().toStdString());
}

void TMainForm::NotAvailable(const QString& what) { ShowMessageBox(this, what, what + " is not available yet."); }

// Needs a selected table or view in that side's tree. Runs the dictionary's select statement for
// the current schema and object in a new SQL window.
void TMainForm::ViewTableData(bool source) {
    TDBObjectView* tree = source ? FSourceTree : FTargetTree;
    TDBFacade& side = source ? FContext.Source : FContext.Dest;
    if (tree->GetSelectedObject().empty()) {
        ShowMessageBox(this, "View Table Data",
                       "Please select a " + QString::fromStdString(side.GetProviderName()) + " table or view.");
        return;
    }
    RunSqlText(source,
               QString::fromStdString(side.Dictionary->GetSelectSql(tree->GetSchema(), tree->GetSelectedObject())));
}

// Produces "Source <provider>:" or "Target <provider>:", using the side's provider name.
QString TMainForm::SqlCaptionPrefix(bool source) const {
    const TDBFacade& side = source ? FContext.Source : FContext.Dest;
    return QString(source ? "Source " : "Target ") + QString::fromStdString(side.GetProviderName()) + ":";
}

// The form belongs to its subwindow, which is deleted on close. Each new window opens maximized
// and active.
TSqlForm* TMainForm::AddSqlChild(bool source, const QString& caption) {
    auto* form = new TSqlForm;
    form->SetDatabase(source ? FContext.Source : FContext.Dest);
    form->setWindowTitle(caption);
    form->OnOpenRecentFile = [this](const QString& file) { OpenRecentSqlFile(file); };
    QMdiSubWindow* w = FChildArea->addSubWindow(form);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->showMaximized();
    FChildArea->setActiveSubWindow(w);
    return form;
}

TSqlForm* TMainForm::NewQueryWindow(bool source) { return AddSqlChild(source, SqlCaptionPrefix(source) + " Query"); }

TSqlForm* TMainForm::OpenSqlFile(bool source, const QString& fileName) {
    TSqlForm* form = AddSqlChild(source, SqlCaptionPrefix(source) + " " + QFileInfo(fileName).fileName());
    form->LoadSqlFile(fileName);
    return form;
}

TSqlForm* TMainForm::RunSqlText(bool source, const QString& sql) {
    // The caption carries the whole SQL text after the prefix.
    TSqlForm* form = AddSqlChild(source, SqlCaptionPrefix(source) + " " + sql);
    form->SetSqlText(sql);
    form->RunSql();
    return form;
}

// Uses the source side when it is connected and the target otherwise. The caption is the file name
// alone, without a side prefix.
TSqlForm* TMainForm::OpenRecentSqlFile(const QString& fileName) {
    const bool source = FContext.Source.IsConnected();
    TSqlForm* form = AddSqlChild(source, QFileInfo(fileName).fileName());
    form->LoadSqlFile(fileName);
    return form;
}

void TMainForm::ChooseSqlFile(bool source) {
    QFileDialog dialog(this, "Open Sql File", {}, "Sql File (*.sql)");
    dialog.setObjectName("dlgOpenForm");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix("sql");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    OpenSqlFile(source, dialog.selectedFiles().first());
}

// A side whose info callback is unset shows an empty string.
void TMainForm::ShowDatabaseInformation() {
    TDBInfoDlg dlg(this);
    dlg.ShowInfo(FContext.GetSourceDBInfo ? FContext.GetSourceDBInfo() : "",
                 FContext.GetDestDBInfo ? FContext.GetDestDBInfo() : "");
    dlg.exec();
}

void TMainForm::ShowLog() {
    TLogViewerForm form(GetDebugLog(), this);
    form.exec();
}

// With no configured name, or no file there yet, a message says nothing has been logged. Otherwise
// the file is handed to the desktop, and a failure is reported.
void TMainForm::OpenExceptionFile() {
    const std::string file = FContext.ErrorLogFileName;
    if (file.empty() || !FileExists(file)) {
        ShowMessageBox(this, "Open Exception File",
                       "No error has been logged yet" +
                           (file.empty() ? QString(".") : " (" + QString::fromStdString(file) + ")."));
        return;
    }
    if (!OpenDesktopUrl(QUrl::fromLocalFile(QString::fromStdString(file)).toString().toStdString()))
        ShowMessageBox(this, "Open Exception File", "The desktop could not open " + QString::fromStdString(file), true);
}

void TMainForm::ShowAbout() {
    TAboutBox box(FContext.Version, this);
    box.exec();
}

// Creates the checker once, as a child of the window, and ignores a call while a check is running.
// OnResult is replaced on each call, so the quiet flag of the latest call decides whether a
// message box appears. The status bar shows the result for 15000 ms.
void TMainForm::CheckUpdate(bool quiet) {
    if (FContext.Links.UpdateUrl.empty()) return;
    if (!FUpdateCheck) FUpdateCheck = new TUpdateCheck(FContext.Links.UpdateUrl, FContext.Version, this);
    if (FUpdateCheck->Running()) return;
    statusBar()->showMessage("Checking for a newer version ...");
    FUpdateCheck->OnResult = [this, quiet](TUpdateCheck::TOutcome outcome, const std::string& text) {
        QString msg;
        switch (outcome) {
            case TUpdateCheck::ucNewer:
                msg = "Version " + QString::fromStdString(text) + " is available.";
                if (!FContext.Links.Homepage.empty()) msg += " See " + QString::fromStdString(FContext.Links.Homepage);
                break;
            case TUpdateCheck::ucCurrent: msg = "Brindlemoor is up to date."; break;
            case TUpdateCheck::ucFailed: msg = "The update check failed: " + QString::fromStdString(text); break;
        }
        statusBar()->showMessage(msg, 15000);
        if (!quiet) ShowMessageBox(this, "Check Update", msg, outcome == TUpdateCheck::ucFailed);
    };
    FUpdateCheck->Start();
}

// argc and argv are static because QApplication requires them to stay valid for its whole
// lifetime.
int RunMainWindow(TMainFormContext context, TExceptionHook onException) {
    static int argc = 1;
    static char name[] = "brindlemoor";
    static char* argv[] = {name, nullptr};
    TGuiApplication app(argc, argv, std::move(onException));
    app.setApplicationName("Brindlemoor");
    app.setApplicationVersion(QString::fromStdString(context.Version));

    // Copied before the context is moved into the window.
    const auto systemInfo = context.GetSystemInfo;
    TMainForm* mainForm = nullptr;
    // Captures mainForm by reference, so reports use the window as parent while it exists and have
    // no parent before or after.
    SetErrorReportHandler([&mainForm, systemInfo](const std::string& message, const std::string& details) {
        TErrorReportForm form(message, details, systemInfo ? systemInfo() : "", GetDebugLog(), mainForm);
        form.exec();
    });

    int rc = 0;
    // The logon pointers are saved before the context is moved into the window.
    std::vector<TDBLogon*> logons{context.Source.Logon, context.Dest.Logon};
    {
        TMainForm form(std::move(context));
        mainForm = &form;
        form.show();
        // Test hook: after the given number of milliseconds, every visible dialog is rejected and
        // the window is closed. A value that is not a number gives 0.
        if (const char* ms = std::getenv("BRINDLEMOOR_QUIT_AFTER_MS"))
            QTimer::singleShot(std::atoi(ms), &form, [&form] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
                form.close();
            });
        rc = app.exec();
        // Reset before the window is destroyed, so later reports get no parent.
        mainForm = nullptr;
    }
    // After the window is gone, each side's logon form, when it is a TDBLogonForm, is told to
    // release its widget.
    for (TDBLogon* logon : logons)
        if (auto* f = logon ? dynamic_cast<TDBLogonForm*>(logon->GetLogonForm()) : nullptr) f->ReleaseWidget();
    SetErrorReportHandler(nullptr);
    return rc;
}

// disconnect(this) drops every connection from these actions to this window, including the
// NotAvailable handlers.
void TMainForm::ConnectTaskActions() {
    // These actions were made with the others above; here they get their work.
    for (const char* n : {"actCreateBatchFile", "actScheduledTasks", "actSelectTask"}) Action(n)->disconnect(this);
    connect(Action("actCreateBatchFile"), &QAction::triggered, this, [this] { CreateBatchFile(); });
    connect(Action("actScheduledTasks"), &QAction::triggered, this, [this] { ShowScheduledTasks(); });
    connect(Action("actSelectTask"), &QAction::triggered, this, [this] { ShowStartTask(); });
}

// A chosen session file starts its wizard. Otherwise the named action is triggered, but only if it
// exists and is enabled.
void TMainForm::ShowStartTask() {
    TStartTaskDlg dlg(this);
    if (OnStartTaskCreated) OnStartTaskCreated(dlg);
    if (dlg.exec() != QDialog::Accepted) return;
    const TStartTaskDlg::TChoice choice = dlg.Choice();
    if (!choice.SessionFile.empty()) RunWizard(choice.ConvertType, choice.SessionFile);
    else if (QAction* a = Action(choice.Action.c_str()); a && a->isEnabled()) a->trigger();
}

// A side with no Logon passes a null option. No session file is given, so the names are not
// pre-filled, and the result is ignored.
void TMainForm::CreateBatchFile() {
    TLogonBatchFileCreator creator(FContext.Source.Logon ? FContext.Source.Logon->GetLogonOption() : nullptr,
                                   FContext.Dest.Logon ? FContext.Dest.Logon->GetLogonOption() : nullptr);
    creator.ShowBatchDialog({}, this);
}

// The dialog opens only when Reload returns true.
void TMainForm::ShowScheduledTasks() {
    TScheduledTasksDlg dlg(this);
    if (!dlg.Reload()) return;
    dlg.exec();
}
