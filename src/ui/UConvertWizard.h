// The conversion wizards: a chain of pages (source, destination, summary,
// convert; Tables To Tables also an item map step) that fill one conversion
// session and run it through the session executor. TConvertWizard owns the
// session, the pages and the view configuration; the shapes T1To1Wizard
// ("TableToTable", "QueryToTable"), TNTo1Wizard ("TableSetToTable") and
// TNToNWizard ("TableSetToTableSet") choose the pages and controllers.
// Only one page is visible at a time; closing any page closes them all and
// ends the wizard. A run keeps the convert page busy (only Stop on) until
// it ends; a close asked for meanwhile waits for the end of the run.
#pragma once

#include "ui/UConvertSessionViewConfiguration.h"
#include "ui/UWizardDlg.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QEventLoop;
class TConvertSession;
class TConvertTypeOptions;
class TSessionManager;
class TConvertDlg;
class TSummaryDlg;
class TLogonBatchFileCreateDlg;
class TItemMapDlg;

class TConvertWizard {
public:
    virtual ~TConvertWizard();

    // Shows the first page and returns when the wizard has been closed.
    void ShowFirstPage();
    // Loads a saved session into the pages and shows the summary page until
    // the wizard has been closed.
    void LoadSessionFile(const std::string& fileName);

    // The same two without waiting (the caller's event loop runs the pages).
    void Start();
    void LoadSession(const std::string& fileName);
    bool IsClosed() const { return FClosed; }

    TConvertSession& Session() const { return *FSession; }
    TSessionManager& SessionManager() { return *FSessionManager; }
    TConvertSessionViewConfiguration& ViewConfiguration() const { return *FViewConfiguration; }
    const std::vector<TWizardDlg*>& Pages() const { return FPages; }
    const TStepCaptions& StepCaptions() const { return FStepCaptions; }
    TWizardDlg* SourcePage() const { return FPages.front(); }
    TWizardDlg* DestPage() const { return FDestPage; }
    TSummaryDlg* SummaryPage() const { return FSummaryPage; }
    TConvertDlg* ConvertPage() const { return FConvertPage; }
    // The result of the last run (false before one).
    bool LastRunSucceeded() const { return FLastRunOk; }

    // Called with each batch-file dialog before it shows (tests drive it).
    std::function<void(TLogonBatchFileCreateDlg&)> OnBatchDialogCreated;

    // Builds pages, controllers and wiring (NewConvertWizard calls it).
    void Build();

protected:
    TConvertWizard(const std::string& convertType, const TWizardSides& sides);

    virtual void CreateSourcePages() = 0;
    virtual TWizardDlg* NewDestPage() = 0;
    virtual void CreateExtraPages() {}
    virtual TSummaryDlg* NewSummaryPage() = 0;
    virtual TConvertDlg* NewConvertPage() = 0;
    virtual void SetStepCaptions() = 0;
    // The step of each page in Pages (a step may have no page).
    virtual std::vector<int> StepIndexes() const;
    virtual void AfterCreateSession() {}
    virtual void AfterCreateUIPackage() {}
    virtual TConvertSessionViewConfiguration::TControllers CreateControllers() = 0;
    virtual void DestPageNext() = 0;

    TWizardDlg* AddPage(TWizardDlg* page);
    void ShowPage(TWizardDlg* page, TWizardDlg* hide);
    void ShowSummary(TWizardDlg* from);
    void StartConvert();
    // The item map shows what the run created.
    void AfterRun();
    void GoBack(TWizardDlg* page);
    void CloseAllPages(TWizardDlg* page);
    void WaitUntilClosed();

    std::unique_ptr<TConvertTypeOptions> FConvertType;
    TWizardSides FSides;
    std::unique_ptr<TConvertSession> FSession;
    std::unique_ptr<TSessionManager> FSessionManager;
    std::unique_ptr<TConvertSessionViewConfiguration> FViewConfiguration;
    TStepCaptions FStepCaptions;
    std::vector<TWizardDlg*> FPages;
    TWizardDlg* FDestPage = nullptr;
    TSummaryDlg* FSummaryPage = nullptr;
    TConvertDlg* FConvertPage = nullptr;
    bool FClosing = false;
    bool FClosed = false;
    bool FCloseAfterRun = false;
    bool FLastRunOk = false;
    QEventLoop* FLoop = nullptr;
};

class T1To1Wizard : public TConvertWizard {
public:
    T1To1Wizard(const std::string& convertType, const TWizardSides& sides);

protected:
    void CreateSourcePages() override;
    TWizardDlg* NewDestPage() override;
    TSummaryDlg* NewSummaryPage() override;
    TConvertDlg* NewConvertPage() override;
    void SetStepCaptions() override;
    TConvertSessionViewConfiguration::TControllers CreateControllers() override;
    void DestPageNext() override;
};

class TNTo1Wizard : public T1To1Wizard {
public:
    explicit TNTo1Wizard(const TWizardSides& sides);

protected:
    void CreateSourcePages() override;
    TConvertDlg* NewConvertPage() override;
    void SetStepCaptions() override;
    void AfterCreateSession() override;
    TConvertSessionViewConfiguration::TControllers CreateControllers() override;
};

class TNToNWizard : public TConvertWizard {
public:
    explicit TNToNWizard(const TWizardSides& sides);

protected:
    void CreateSourcePages() override;
    TWizardDlg* NewDestPage() override;
    void CreateExtraPages() override;
    TSummaryDlg* NewSummaryPage() override;
    TConvertDlg* NewConvertPage() override;
    void SetStepCaptions() override;
    void AfterCreateUIPackage() override;
    TConvertSessionViewConfiguration::TControllers CreateControllers() override;
    void DestPageNext() override;

public:
    TItemMapDlg* ItemMapPage() const { return FItemMapPage; }

private:
    TItemMapDlg* FItemMapPage = nullptr;
};

// The wizard of a convert type ("TableToTable", "QueryToTable",
// "TableSetToTable", "TableSetToTableSet").
std::unique_ptr<TConvertWizard> NewConvertWizard(const std::string& convertType, const TWizardSides& sides);
