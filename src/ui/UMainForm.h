// The main window and the window system's start. TMainForm holds the menus,
// the tool bar, the actions and their enabled states (logged off: only
// Logon, Exit and the help items; logged on: the rest), the left panel with
// one object tree per side, and the tab strip of child windows (an MDI area
// in tabbed mode). The sides' database objects belong to the application
// object; the window only refers to them. The wizards and their session
// actions run the conversion wizards; the task actions open the start-task,
// batch-file and scheduled-tasks dialogs; the SQL actions and View Table
// Data open SQL windows as tabs of the child area.
#pragma once

#include "ui/UDBFacade.h"
#include "ui/UProductLinks.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QMdiArea;
class QMenu;
class QTabWidget;
class QToolButton;
class TDBObjectView;
class TDEViDILogonForm;
class TUpdateCheck;
class TConvertWizard;
class TSqlForm;
class TStartTaskDlg;

using TExceptionHook = std::function<void(const std::string& message)>;

// What the window needs from the application object.
struct TMainFormContext {
    // The program's version; empty: the version of this build.
    std::string Version;
    TDBFacade Source;
    TDBFacade Dest;
    std::function<std::string()> GetSourceDBInfo;
    std::function<std::string()> GetDestDBInfo;
    std::function<std::string()> GetSystemInfo;
    std::string ErrorLogFileName;
    TProductLinks Links;
    // Run the Logon action when the window is first shown.
    bool LogonOnFirstShow = true;
};

class TMainForm : public QMainWindow {
public:
    explicit TMainForm(TMainFormContext context, QWidget* parent = nullptr);
    ~TMainForm() override;

    TMainFormContext& Context() { return FContext; }
    TDEViDILogonForm* LogonDialog() const { return FLogonDialog; }
    TDBObjectView* SourceTree() const { return FSourceTree; }
    TDBObjectView* TargetTree() const { return FTargetTree; }
    QMdiArea* ChildArea() const { return FChildArea; }
    bool IsLoggedOn() const { return FLoggedOn; }

    // The actions of the window, by object name ("actLogon", ...).
    QAction* Action(const char* name) const;

    void Logon();
    void Logoff();
    void ShowDatabaseInformation();
    void ShowLog();
    void OpenExceptionFile();
    void ShowAbout();
    void CheckUpdate(bool quiet);
    // Runs the wizard of a convert type until it closes; with a session
    // file, loads it into the wizard and starts on its summary page.
    void RunWizard(const std::string& convertType, const std::string& sessionFile = {});
    // Asks for a session file of the convert type and opens it in its wizard.
    void OpenSessionFile(const std::string& convertType);
    // Called with each wizard before it shows (tests drive it from here).
    std::function<void(TConvertWizard&)> OnWizardCreated;
    // Shows "<what> is not available yet." (features of later windows).
    void NotAvailable(const QString& what);
    void ViewTableData(bool source);
    // The start-task dialog (also once after the first logon while the
    // show-on-start flag is set); runs what the user chose there. The batch
    // file and scheduled tasks actions open their dialogs.
    void ShowStartTask();
    std::function<void(TStartTaskDlg&)> OnStartTaskCreated;
    // The batch-file dialog without a session file.
    void CreateBatchFile();
    void ShowScheduledTasks();
    // SQL windows, each a new tab bound to one side and titled with the
    // side's prefix ("Source DBF:", "Target Oracle:").
    TSqlForm* NewQueryWindow(bool source);
    TSqlForm* OpenSqlFile(bool source, const QString& fileName);
    TSqlForm* RunSqlText(bool source, const QString& sql);
    // A recent SQL file opens on the source side when it is connected.
    TSqlForm* OpenRecentSqlFile(const QString& fileName);
    // Asks for an SQL file and opens it on the side.
    void ChooseSqlFile(bool source);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateLeftPanel();
    void SetLoggedOn(bool on);
    QAction* NewAction(const char* name, const QString& text, const QString& hint = {});
    void EditCommand(const char* slot);
    void ConnectTaskActions();
    TSqlForm* AddSqlChild(bool source, const QString& caption);
    QString SqlCaptionPrefix(bool source) const;

    TMainFormContext FContext;
    TDEViDILogonForm* FLogonDialog = nullptr;
    TDBObjectView* FSourceTree = nullptr;
    TDBObjectView* FTargetTree = nullptr;
    QMdiArea* FChildArea = nullptr;
    QTabWidget* FDBPages = nullptr;
    QMenu* FOpenSessionMenu = nullptr;
    QMenu* FSourceTreeMenu = nullptr;
    QMenu* FTargetTreeMenu = nullptr;
    TUpdateCheck* FUpdateCheck = nullptr;
    bool FLoggedOn = false;
    bool FShown = false;
};

// Shows the main window and runs the message loop; returns when the main
// window closes. Escaping exceptions go to onException. When the
// environment variable BRINDLEMOOR_QUIT_AFTER_MS is set (automated checks of
// the window path), every window closes itself after that many milliseconds.
int RunMainWindow(TMainFormContext context, TExceptionHook onException);
