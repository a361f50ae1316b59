/*
 * Builds and runs the conversion wizards. Build creates the pages in step order, wires their Next,
 * Back and Close callbacks, then creates the session from the global factory and the view
 * configuration whose controllers bind each page to part of that session. Subclasses choose the
 * pages and controllers, and NewConvertWizard picks a subclass from the convert type string and
 * calls Build. ShowPage moves from page to page by showing one in place of another. CloseAllPages
 * ends the wizard and quits any local loop WaitUntilClosed is running; StartConvert runs the
 * conversion and delays a close asked for meanwhile.
 */
#include "ui/UConvertWizard.h"

#include "core/UConvertGlobalStore.h"
#include "core/ULogger.h"
#include "db/UDBLogon.h"
#include "session/UConvertSession.h"
#include "session/UConvertSessionObjectFactory.h"
#include "session/UConvertTypeOptions.h"
#include "session/UDestOptions.h"
#include "session/USessionManager.h"
#include "session/USourceOptions.h"
#include "session/USourceSetOptions.h"
#include "ui/UConvertDlg.h"
#include "ui/UConvertRowsSelectController.h"
#include "ui/UConvertSessionExecuteController.h"
#include "ui/UDBLogonForm.h"
#include "ui/UDestSetController.h"
#include "ui/UDestTableCreator.h"
#include "ui/ULogonBatchFileCreator.h"
#include "ui/UGridPreviewController.h"
#include "ui/UItemMapController.h"
#include "ui/UItemMapDlg.h"
#include "ui/UOpenQueryDlg.h"
#include "ui/UOpenTableDlg.h"
#include "ui/USelectDestDBSchemaDlg.h"
#include "ui/USelectSourceDBSchemaDlg.h"
#include "ui/USessionSaveDlg.h"
#include "ui/USetTableDlg.h"
#include "ui/USourceSetController.h"
#include "ui/USummaryDlg.h"
#include "ui/UTableFieldMapController.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>

#include <stdexcept>

namespace {

// Returns the process-wide session object factory, throwing a runtime_error rather than
// dereferencing a null pointer when none is registered.
TConvertSessionObjectFactory& Factory() {
    TConvertSessionObjectFactory* f = GlobalSessionObjectFactory();
    if (!f) throw std::runtime_error("TConvertWizard: no session object factory");
    return *f;
}

}  // namespace

TConvertWizard::TConvertWizard(const std::string& convertType, const TWizardSides& sides)
    : FConvertType(TConvertTypeOptions::FromConvertType(convertType)), FSides(sides) {}

// The view configuration goes first because its controllers were built around the pages. The close
// callbacks are cleared so that deleting a page cannot reach CloseAllPages or the close query of a
// wizard being torn down.
TConvertWizard::~TConvertWizard() {
    FViewConfiguration.reset();
    for (TWizardDlg* p : FPages) {
        p->OnClose = nullptr;
        p->OnCloseQuery = nullptr;
        delete p;
    }
}

// Pages are owned through FPages and deleted by the destructor; the order of AddPage calls is the
// step order that StepIndexes, GoBack and SourcePage rely on.
TWizardDlg* TConvertWizard::AddPage(TWizardDlg* page) {
    FPages.push_back(page);
    return page;
}

// Maps page i to step i, which fits wizards with exactly one page per caption, e.g. four pages to
// four captions in T1To1Wizard.
std::vector<int> TConvertWizard::StepIndexes() const {
    std::vector<int> steps;
    for (size_t i = 0; i < FPages.size(); ++i) steps.push_back(static_cast<int>(i));
    return steps;
}

// The order matters: pages must exist before CreateControllers reads FPages.front(), FDestPage and
// the summary and convert pages; AfterCreateSession adjusts session options before controllers
// take them; captions are set before SetSteps hands them to the pages.
void TConvertWizard::Build() {
    CreateSourcePages();
    FDestPage = AddPage(NewDestPage());
    CreateExtraPages();
    FSummaryPage = static_cast<TSummaryDlg*>(AddPage(NewSummaryPage()));
    FConvertPage = static_cast<TConvertDlg*>(AddPage(NewConvertPage()));

    // These lambdas capture this and use FViewConfiguration, which is created further down; they
    // only run after Build returns and a page has been shown.
    FDestPage->OnNext = [this](TWizardDlg*) { DestPageNext(); };
    FSummaryPage->OnNext = [this](TWizardDlg*) { StartConvert(); };
    for (TWizardDlg* p : FPages) {
        p->OnBack = [this](TWizardDlg* page) { GoBack(page); };
        p->OnClose = [this](TWizardDlg* page) { CloseAllPages(page); };
    }
    FConvertPage->OnStop = [this] { FViewConfiguration->Stop(); };
    FConvertPage->OnSaveSession = [this] { FViewConfiguration->SaveFromWizard(); };
    // While a run is in progress the close is refused and remembered in FCloseAfterRun, which
    // StartConvert honours after the run; otherwise the view configuration decides.
    FConvertPage->OnCloseQuery = [this](TWizardDlg*) {
        if (FConvertPage->IsConverting()) {
            FCloseAfterRun = true;
            return false;
        }
        return FViewConfiguration->CanClose();
    };
    FConvertPage->OnView = [this] {
        ShowMessageBox(FConvertPage, "View", "Viewing the target table's data is not available yet.");
    };
    AfterCreateUIPackage();

    // AfterCreateSession runs right after the session exists so a subclass can change its options
    // before CreateControllers binds them.
    FSession = Factory().NewSession(*FConvertType);
    AfterCreateSession();

    FSessionManager = std::make_unique<TSessionManager>();
    FSessionManager->AskYesNo = [this](const std::string& question) {
        QMessageBox box(QMessageBox::Question, "Brindlemoor", Q(question), QMessageBox::Yes | QMessageBox::No,
                        FConvertPage);
        box.setObjectName("msgBox");
        return box.exec() == QMessageBox::Yes;
    };
    FSessionManager->ShowSaveDialog = [this](const TSessionManager::TSaveDialogRequest& r) {
        return ShowSessionSaveDialog(FConvertPage, r);
    };
    // Each side's logon options are passed only when that side has a logon; otherwise the creator
    // gets a null pointer for it.
    FSessionManager->MakeBatchFile = [this](const std::string& sessionFile) {
        TLogonBatchFileCreator creator(FSides.Source.Logon ? FSides.Source.Logon->GetLogonOption() : nullptr,
                                       FSides.Dest.Logon ? FSides.Dest.Logon->GetLogonOption() : nullptr);
        creator.OnDialogCreated = OnBatchDialogCreated;
        creator.ShowBatchDialog(sessionFile, FConvertPage);
    };
    FViewConfiguration =
        std::make_unique<TConvertSessionViewConfiguration>(*FSession, CreateControllers(), FSessionManager.get());
    SetStepCaptions();
    const std::vector<int> steps = StepIndexes();
    // Each page receives all captions and its own step index, so it can show where it stands in
    // the sequence.
    for (size_t i = 0; i < FPages.size(); ++i) FPages[i]->SetSteps(FStepCaptions, steps[i]);
}

void TConvertWizard::ShowPage(TWizardDlg* page, TWizardDlg* hide) {
    // The next page opens where the previous one was, at its size.
    if (hide && hide->isVisible()) page->PlaceLike(hide);
    page->show();
    page->raise();
    page->activateWindow();
    // hide is left alone when it is the page being shown, so ShowPage(p, p) only brings p to the
    // front.
    if (hide && hide != page) hide->hide();
}

// Clears FClosed so a later WaitUntilClosed runs its loop; a null hide shows the first page at its
// own position.
void TConvertWizard::Start() {
    FClosed = false;
    ShowPage(FPages.front(), nullptr);
}

// FLoop lets CloseAllPages quit this loop. If the wizard closed before the call, exec is skipped,
// so the call returns at once instead of waiting for a quit that already happened.
void TConvertWizard::WaitUntilClosed() {
    QEventLoop loop;
    FLoop = &loop;
    if (!FClosed) loop.exec();
    FLoop = nullptr;
}

void TConvertWizard::ShowFirstPage() {
    Start();
    WaitUntilClosed();
}

// Fills the pages from the saved file through the view configuration, then jumps straight to the
// summary, so earlier pages are reached only through Back.
void TConvertWizard::LoadSession(const std::string& fileName) {
    TLog::Global().Debug("Load session file: " + fileName);
    FViewConfiguration->LoadSessionFile(fileName);
    FClosed = false;
    FSummaryPage->Prepare(*FSession);
    ShowPage(FSummaryPage, nullptr);
}

void TConvertWizard::LoadSessionFile(const std::string& fileName) {
    LoadSession(fileName);
    WaitUntilClosed();
}

// Prepare reads the current session, so it runs on each arrival at the summary, after the previous
// page has saved its controller.
void TConvertWizard::ShowSummary(TWizardDlg* from) {
    FSummaryPage->Prepare(*FSession);
    ShowPage(FSummaryPage, from);
}

// FLastRunOk is cleared before the run so an exception leaves it false. On both paths the page
// leaves its running state and AfterRun runs before anything else; only the normal path then
// closes the page when a close was asked for during the run.
void TConvertWizard::StartConvert() {
    ShowPage(FConvertPage, FSummaryPage);
    TConvertSessionViewConfiguration& vc = *FViewConfiguration;
    FConvertPage->BeginConvert();
    FLastRunOk = false;
    try {
        vc.SaveAllControllers();
        FLastRunOk = vc.Execute();
    } catch (const std::exception& e) {
        FConvertPage->EndConvert();
        AfterRun();
        ShowMessageBox(FConvertPage, "Brindlemoor", Q(e.what()), true);
        return;
    }
    FConvertPage->EndConvert();
    AfterRun();
    if (FCloseAfterRun) {
        FCloseAfterRun = false;
        FConvertPage->close();
    }
}

// Errors here are shown rather than rethrown, so they cannot escape StartConvert after the run has
// finished.
void TConvertWizard::AfterRun() {
    try {
        FViewConfiguration->AfterRun();
    } catch (const std::exception& e) {
        ShowMessageBox(FConvertPage, "Brindlemoor", Q(e.what()), true);
    }
}

// The search starts at 1 because the first page has no predecessor; a page not in FPages does
// nothing. In TNToNWizard, Back on the summary (index 3) shows the item map page (index 2).
void TConvertWizard::GoBack(TWizardDlg* page) {
    for (size_t i = 1; i < FPages.size(); ++i)
        if (FPages[i] == page) {
            ShowPage(FPages[i - 1], page);
            return;
        }
}

// FClosing makes nested calls return while the other pages are being closed; the calling page is
// skipped because it is already closing. FClosed is set before the loop quits so WaitUntilClosed
// sees it.
void TConvertWizard::CloseAllPages(TWizardDlg* page) {
    if (FClosing) return;
    FClosing = true;
    for (TWizardDlg* p : FPages)
        if (p != page) p->CloseQuietly();
    FClosing = false;
    FClosed = true;
    if (FLoop) FLoop->quit();
}

// ---- T1To1Wizard

T1To1Wizard::T1To1Wizard(const std::string& convertType, const TWizardSides& sides)
    : TConvertWizard(convertType, sides) {}

// A "Query" source type gets the query page and any other type the table page. Back is hidden
// because this is the first step, and Next advances only when the source controller validates.
void T1To1Wizard::CreateSourcePages() {
    TWizardDlg* page = FConvertType->SourceType == "Query" ? static_cast<TWizardDlg*>(new TOpenQueryDlg)
                                                           : static_cast<TWizardDlg*>(new TOpenTableDlg);
    page->HideBackButton();
    page->OnNext = [this](TWizardDlg* p) {
        if (FViewConfiguration->SourceSetController()->Validate()) ShowPage(FDestPage, p);
    };
    AddPage(page);
}

TWizardDlg* T1To1Wizard::NewDestPage() { return new TSetTableDlg; }
TSummaryDlg* T1To1Wizard::NewSummaryPage() { return new TPreviewSummaryDlg; }
TConvertDlg* T1To1Wizard::NewConvertPage() { return new TOutputDlg; }

void T1To1Wizard::SetStepCaptions() {
    FStepCaptions = {
        {"Source", "Open Source"}, {"Target", "Set Target"}, {"Summary", "Summary"}, {"Convert", "Convert Data"}};
}

// The source controller follows the kind of page CreateSourcePages made; if the first page is
// neither kind, SourceSet stays empty, and TNTo1Wizard fills it afterwards. The field map and
// preview both read the destination options cast to table options, and the item map gets a null
// controller since this shape has no item map page.
TConvertSessionViewConfiguration::TControllers T1To1Wizard::CreateControllers() {
    TConvertSessionViewConfiguration::TControllers c;
    TSourceSetOptions* sourceSet = FSession->SourceSetOptions;
    TWizardDlg* source = FPages.front();
    if (auto* q = dynamic_cast<TOpenQueryDlg*>(source))
        c.SourceSet = std::make_unique<TQuerySourceController>(q, q->DataModel(), sourceSet);
    else if (auto* t = dynamic_cast<TOpenTableDlg*>(source))
        c.SourceSet = std::make_unique<TTableSourceController>(t, t->DataModel(), sourceSet, FSides.Source.Dictionary);
    auto* dest = static_cast<TSetTableDlg*>(FDestPage);
    auto destSet =
        std::make_unique<T1ItemDestSetController>(dest, FSession->DestSetOptions, sourceSet, FSides.Dest.Dictionary);
    destSet->SetTableCreator(std::make_unique<TDestTableCreator>(FSides.Source, FSides.Dest));
    c.DestSet = std::move(destSet);
    auto* destOptions = dynamic_cast<TTableDestOptions*>(FSession->DestSetOptions->DestOptions.get());
    c.FieldMap = std::make_unique<TTableFieldMapController>(dest, dest->FieldModel(), sourceSet->SourceOptions.get(),
                                                            destOptions, FSides.Dest.Dictionary);
    c.Preview = std::make_unique<TGridPreviewController>(FSummaryPage, FSummaryPage->PreviewModel(),
                                                         sourceSet->SourceOptions.get(), destOptions);
    c.RowsSelect = std::make_unique<TConvertRowsSelectController>(FSummaryPage, FSession->RowsSelectOptions);
    c.Execute = std::make_unique<TConvertSessionExecuteController>(FConvertPage, FConvertPage->ResultModel(), FSides);
    c.Misc = std::make_unique<TConvertMiscController>(FSummaryPage, FSession->MiscOptions);
    c.ItemMap = std::make_unique<TNullItemMapController>();
    return c;
}

// The destination is checked before the field map and both must pass; the field map is saved
// before ShowSummary so the summary is prepared from the saved mapping.
void T1To1Wizard::DestPageNext() {
    TConvertSessionViewConfiguration& vc = *FViewConfiguration;
    if (!vc.DestSetController()->Validate() || !vc.FieldMapController()->Validate()) return;
    vc.FieldMapController()->SaveAndNotify();
    ShowSummary(FDestPage);
}

// ---- TNTo1Wizard

TNTo1Wizard::TNTo1Wizard(const TWizardSides& sides) : T1To1Wizard("TableSetToTable", sides) {}

// The schema selection page is the only source page; Next proceeds only when AcceptChoice returns
// true.
void TNTo1Wizard::CreateSourcePages() {
    TWizardDlg* page = AddPage(new TSelectSourceDBSchemaDlg);
    page->OnNext = [this](TWizardDlg* p) {
        if (static_cast<TNItemSourceSetController*>(FViewConfiguration->SourceSetController())->AcceptChoice())
            ShowPage(FDestPage, p);
    };
}

TConvertDlg* TNTo1Wizard::NewConvertPage() { return new TOutputAllDlg; }

void TNTo1Wizard::SetStepCaptions() {
    FStepCaptions = {{"Open Source", "Open Source Set"},
                     {"Target", "Set Target"},
                     {"Summary", "Summary"},
                     {"Convert", "Convert Data"}};
}

// Runs before the controllers are created, so each of them sees SharedWriter already set on the
// destination options.
void TNTo1Wizard::AfterCreateSession() { FSession->DestSetOptions->DestOptions->SharedWriter = true; }

// Reuses the 1-to-1 controllers and replaces only the source controller with one bound to the
// schema selection page.
TConvertSessionViewConfiguration::TControllers TNTo1Wizard::CreateControllers() {
    auto* source = static_cast<TSelectSourceDBSchemaDlg*>(FPages.front());
    TConvertSessionViewConfiguration::TControllers c = T1To1Wizard::CreateControllers();
    c.SourceSet = std::make_unique<TNItemSourceSetController>(source, source->TableModel(), FSession->SourceSetOptions,
                                                              FSides.Source.Dictionary);
    return c;
}

// ---- TNToNWizard

TNToNWizard::TNToNWizard(const TWizardSides& sides) : TConvertWizard("TableSetToTableSet", sides) {}

// Same source step as the N-to-1 wizard: the schema selection page, with Next gated by
// AcceptChoice.
void TNToNWizard::CreateSourcePages() {
    TWizardDlg* page = AddPage(new TSelectSourceDBSchemaDlg);
    page->OnNext = [this](TWizardDlg* p) {
        if (static_cast<TNItemSourceSetController*>(FViewConfiguration->SourceSetController())->AcceptChoice())
            ShowPage(FDestPage, p);
    };
}

TWizardDlg* TNToNWizard::NewDestPage() { return new TSelectDestDBSchemaDlg; }
TSummaryDlg* TNToNWizard::NewSummaryPage() { return new TSimpleSummaryDlg; }
TConvertDlg* TNToNWizard::NewConvertPage() { return new TOutputAllDlg; }

void TNToNWizard::SetStepCaptions() {
    FStepCaptions = {{"Open Source", "Open Source Set"},
                     {"Target", "Set Target Set"},
                     {"Map", "Map Items"},
                     {"Summary", "Summary"},
                     {"Convert", "Convert Data"}};
}

// The item map page sits between destination and summary; its Next validates the mapping before
// showing the summary.
void TNToNWizard::CreateExtraPages() {
    FItemMapPage = static_cast<TItemMapDlg*>(AddPage(new TItemMapDlg));
    FItemMapPage->OnNext = [this](TWizardDlg* p) {
        if (FViewConfiguration->ItemMapController()->Validate()) ShowSummary(p);
    };
}

// Called after all pages exist, so the convert page's "btnView" button is there to relabel.
void TNToNWizard::AfterCreateUIPackage() { FConvertPage->Control<QPushButton>("btnView")->setText("View Last"); }

// Unlike the 1-to-1 set, no field map or preview controller is created; the item map controller
// takes the session's item map options and both sides.
TConvertSessionViewConfiguration::TControllers TNToNWizard::CreateControllers() {
    TConvertSessionViewConfiguration::TControllers c;
    auto* source = static_cast<TSelectSourceDBSchemaDlg*>(FPages.front());
    c.SourceSet = std::make_unique<TNItemSourceSetController>(source, source->TableModel(), FSession->SourceSetOptions,
                                                              FSides.Source.Dictionary);
    auto* dest = static_cast<TSelectDestDBSchemaDlg*>(FDestPage);
    c.DestSet = std::make_unique<TNItemDestSetController>(dest, dest->TableModel(), FSession->DestSetOptions,
                                                          FSides.Dest.Dictionary);
    c.ItemMap = std::make_unique<TNToNItemMapController>(FItemMapPage, FSession->ItemMapOptions, FSides);
    c.RowsSelect = std::make_unique<TConvertRowsSelectController>(FSummaryPage, FSession->RowsSelectOptions);
    c.Execute = std::make_unique<TConvertSessionExecuteController>(FConvertPage, FConvertPage->ResultModel(), FSides);
    c.Misc = std::make_unique<TConvertMiscController>(FSummaryPage, FSession->MiscOptions);
    return c;
}

// Goes to the item map page rather than the summary once the destination set validates.
void TNToNWizard::DestPageNext() {
    if (FViewConfiguration->DestSetController()->Validate()) ShowPage(FItemMapPage, FDestPage);
}

// Unknown types throw before any wizard is built, and a returned wizard has already run Build.
std::unique_ptr<TConvertWizard> NewConvertWizard(const std::string& convertType, const TWizardSides& sides) {
    std::unique_ptr<TConvertWizard> w;
    if (convertType == "TableToTable" || convertType == "QueryToTable")
        w = std::make_unique<T1To1Wizard>(convertType, sides);
    else if (convertType == "TableSetToTable") w = std::make_unique<TNTo1Wizard>(sides);
    else if (convertType == "TableSetToTableSet") w = std::make_unique<TNToNWizard>(sides);
    else throw std::runtime_error("TConvertWizard: unknown convert type \"" + convertType + "\"");
    w->Build();
    return w;
}
