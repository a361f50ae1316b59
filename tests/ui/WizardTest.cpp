// The conversion wizards on the real widgets against a copy of the sample
// DBF folder and the Oracle test server: each complete wizard driven page by
// page (choose the source, map fields with a dropped column, a NULLIF text and
// a date format, each load type, run), the rows that arrive, the session the
// wizard saves run again by the command-line program on a fresh target,
// saved sessions of every type loaded back into their wizards, Stop during
// a run, and the edges of the pages (page order and captions, Back after a
// run, an unwritable log file, "Part" rows, the checks of the pages).
#include "WizardTestSupport.h"

#include "dal/UUniQuery.h"
#include "db/UDBLogonOption.h"
#include "db/UOracleDBLogonOption.h"
#include "engine/UConvertSessionExecutor.h"
#include "session/UConvertSession.h"
#include "session/USessionManager.h"
#include "platform/URegistry.h"
#include "platform/UShellText.h"
#include "ui/UConvertDlg.h"
#include "ui/UConvertSessionExecuteController.h"
#include "ui/ULogonBatchFileCreateDlg.h"
#include "ui/UMainForm.h"
#include "ui/USetTableDlg.h"
#include "ui/UStartTaskDlg.h"
#include "ui/USummaryDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>

#include <QRegularExpression>
#include <QPointer>
#include <QTimer>

#include <sys/stat.h>

#include <map>
#include <regex>
#include <set>

using namespace uitest;

namespace {

#ifndef BM_PROGRAM
// The path of the command-line program, given by the build. When it is empty, the replay tests
// skip.
#define BM_PROGRAM ""
#endif

class Wizard : public ::testing::Test {
protected:
    // Every test needs the Oracle test server and logged-on sides. The watcher answers message
    // boxes but lets the wizard pages through.
    void SetUp() override {
        BM_REQUIRE_ORACLE_TEST_SERVER();
        Sides = std::make_unique<TWizardSidesFixture>();
        Sides->LogOn();
        Watcher = PageFriendlyWatcher();
    }
    void TearDown() override {
        // The watcher is dropped before the sides, reversing the setup order.
        Watcher.reset();
        Sides.reset();
    }

    std::unique_ptr<TConvertWizard> Make(const std::string& type) {
        auto w = NewConvertWizard(type, Sides->WizardSides());
        return w;
    }

    // The cast holds only for wizard types whose target page is the SetTableDlg. For the
    // set-to-set type that page is SelectDestDBSchemaDlg, and this must not be used there.
    TGridModel* Fields(TConvertWizard& w) { return static_cast<TSetTableDlg*>(w.DestPage())->FieldModel(); }

    // Returns the first grid row whose source column matches, or -1. Callers pass the result
    // straight into index(), so a missing name gives an invalid index.
    int Row(TGridModel* m, const QString& source) {
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->Cell(r, TSetTableDlg::clmFileData) == source) return r;
        return -1;
    }

    // The log file lines without their timestamps.
    static std::vector<std::string> LogLines(const std::string& file) {
        std::vector<std::string> lines;
        std::ifstream in(file);
        std::string l;
        // Removes a leading "[...] " stamp and an optional "[level]" tag with its tab, so "[t]
        // [info]\tTotal Convert Records: 5" becomes "Total Convert Records: 5". Carriage returns
        // and lines left empty are dropped.
        static const std::regex stamp(R"(^\[[^\]]*\] (\[[a-z]+\]\t)?)");
        while (std::getline(in, l)) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            l = std::regex_replace(l, stamp, "");
            if (!l.empty()) lines.push_back(l);
        }
        return lines;
    }

    // Runs the summary page's Next and waits for the end of the run.
    void Run(TConvertWizard& w) {
        ASSERT_EQ(VisiblePage(w), w.SummaryPage());
        // Enter on the summary page acts as Next and starts the run. WaitFor pumps events for up
        // to 20 s until the page stops converting.
        PressEnter(w.SummaryPage());
        ASSERT_TRUE(WaitFor([&] { return !w.ConvertPage()->IsConverting(); }));
        ASSERT_EQ(VisiblePage(w), w.ConvertPage());
    }

    // Drives the Table To Table wizard to its summary page: customers into
    // CUSTOMERS without NOTES, CITY "Köln" as null, JOINED with its format.
    void SetUpCustomers(TConvertWizard& w) {
        w.Start();
        TWizardDlg* source = w.SourcePage();
        ASSERT_EQ(VisiblePage(w), source);
        // A DBF folder has no schemas and no views.
        EXPECT_FALSE(source->findChild<QComboBox*>("cbbSourceSchema")->isVisible());
        auto* tables = source->findChild<QComboBox*>("cbbSourceTable");
        const int count = tables->count();
        // The sample folder holds six tables. Checking "show views" must not change the count,
        // because a DBF folder has no views.
        EXPECT_EQ(count, 6);
        QTest::mouseClick(source->findChild<QCheckBox*>("chkShowViews"), Qt::LeftButton);
        EXPECT_EQ(tables->count(), count);
        Choose(tables, "customers");
        auto* data = source->findChild<QTableView*>("grdData");
        // The source preview shows ten rows of nine columns.
        EXPECT_EQ(data->model()->rowCount(), 10);
        EXPECT_EQ(data->model()->columnCount(), 9);
        PressEnter(source);
        ASSERT_EQ(VisiblePage(w), w.DestPage());
        auto* table = w.DestPage()->findChild<QComboBox*>("cbbDestTable");
        EXPECT_EQ(table->currentText(), "CUSTOMERS");  // proposed from the source's name
        TGridModel* f = Fields(w);
        ASSERT_EQ(f->rowCount(), 8);
        // Each proposed target field name equals its source column name.
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(f->Cell(r, TSetTableDlg::clmFieldName), f->Cell(r, TSetTableDlg::clmFileData)) << r;
        const int joined = Row(f, "JOINED");
        // JOINED comes with a proposed format before it is replaced by "yyyy-mm-dd".
        EXPECT_FALSE(f->Cell(joined, TSetTableDlg::clmDataFormat).isEmpty());
        f->setData(f->index(joined, TSetTableDlg::clmDataFormat), "yyyy-mm-dd", Qt::EditRole);
        // Unchecking the include column keeps NOTES out of the load, so it stays null in the
        // target.
        f->setData(f->index(Row(f, "NOTES"), TSetTableDlg::clmInclude), Qt::Unchecked, Qt::CheckStateRole);
        // The NULLIF text is typed into the grid's cell.
        auto* grid = w.DestPage()->findChild<QTableView*>("grdFields");
        const QModelIndex nullIf = f->index(Row(f, "CITY"), TSetTableDlg::clmNullIf);
        grid->setFocus();
        grid->setCurrentIndex(nullIf);
        grid->edit(nullIf);
        QWidget* editor = grid->indexWidget(nullIf);
        // A delegate's editor is not always an index widget, so the focused widget is taken
        // instead.
        if (!editor) editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        TypeText(editor, "Köln");
        // Tab commits the editor's text to the model.
        QTest::keyClick(editor, Qt::Key_Tab);
        EXPECT_EQ(f->Cell(Row(f, "CITY"), TSetTableDlg::clmNullIf), "Köln");
        PressEnter(w.DestPage());
        ASSERT_EQ(VisiblePage(w), w.SummaryPage());
        const std::string summary =
            w.SummaryPage()->findChild<QPlainTextEdit*>("memSummary")->toPlainText().toStdString();
        EXPECT_NE(summary.find("customers"), std::string::npos) << summary;
        EXPECT_NE(summary.find("CUSTOMERS"), std::string::npos) << summary;
    }

    // Saves the wizard's session with the logon sections a batch file run
    // needs, empties the target table, runs the session file with the
    // program and expects the same rows and the same counts in both logs.
    void ExpectCommandLineReplay(TConvertWizard& w, const std::string& name, const std::string& table,
                                 const std::string& orderBy, const std::string& wizardLog) {
        // The target rows are captured before the table is emptied and must match after the
        // command-line run.
        const std::string select = "select * from " + table + " order by " + orderBy;
        const auto rows = Sides->Rows(select);
        ASSERT_FALSE(rows.empty());
        const std::string session = Sides->Dir.file(name);
        // The save dialog is replaced by an answer that is confirmed, names the file and asks for
        // no batch file.
        w.SessionManager().ShowSaveDialog = [&](const TSessionManager::TSaveDialogRequest&) {
            return TSessionManager::TSaveDialogAnswer{true, session, false};
        };
        Click(w.ConvertPage(), "btnSaveConfig");
        ASSERT_TRUE(std::filesystem::exists(session));
        // The session gets its logon sections. SavePassword makes the target section carry a
        // password the command-line program can log on with.
        Sides->Sides.Source.Logon->GetLogonOption()->SaveToIniFile(session, "SourceDB");
        auto* oracle = dynamic_cast<TOracleDBLogonOption*>(Sides->Sides.Dest.Logon->GetLogonOption());
        oracle->SavePassword = true;
        oracle->SaveToIniFile(session, "TargetDB");
        const std::string program = BM_PROGRAM;
        // The skip comes after the session is saved, so the save path is still exercised without
        // the program.
        if (program.empty()) GTEST_SKIP() << "the program is not built";
        Sides->Exec("delete from " + table);
        Sides->Exec("commit");
        const std::string cliLog = Sides->Dir.file(name + ".log");
        const std::string cmd =
            "timeout 120 '" + program + "' 'session=" + session + "' 'logfile=" + cliLog + "' > /dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << TWizardSidesFixture::ReadText(cliLog);
        EXPECT_EQ(Sides->Rows(select), rows);
        auto counts = [](const std::vector<std::string>& lines) {
            std::vector<std::string> c;
            // Matches "Total Convert Records: N" anywhere in a line, or "N records" at a line's
            // start. Both logs must yield the same list of matches in the same order.
            static const std::regex count(R"((Total Convert Records: \d+)|(^\d+ records))");
            std::smatch m;
            for (const std::string& l : lines)
                if (std::regex_search(l, m, count)) c.push_back(m.str());
            return c;
        };
        const auto wizardCounts = counts(LogLines(wizardLog));
        EXPECT_FALSE(wizardCounts.empty());
        EXPECT_EQ(counts(LogLines(cliLog)), wizardCounts);
    }

    // A sample session with its placeholders filled in for these sides.
    std::string Prepare(const std::string& name) {
        std::string text = TWizardSidesFixture::ReadText(bmtest::SourceDir() + "/samples/sessions/" + name);
        // Each placeholder is replaced at every occurrence. Searching from the start again is safe
        // because no replacement contains its own key.
        for (auto [k, v] : {std::pair<std::string, std::string>{"@DBF_FOLDER@", Sides->Folder.path().string()},
                            {"@ORACLE_HOST@", Sides->Server->host()},
                            {"@ORACLE_PORT@", std::to_string(Sides->Server->port())},
                            {"@ORACLE_SID@", Sides->Server->sid()}})
            for (size_t p; (p = text.find(k)) != std::string::npos;) text.replace(p, k.size(), v);
        const std::string file = Sides->Dir.file(name);
        // Binary mode writes the sample's line ends unchanged.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    std::unique_ptr<TWizardSidesFixture> Sides;
    std::unique_ptr<TModalWatcher> Watcher;
};

TEST_F(Wizard, PagesAndStepCaptionsOfEachType) {
    struct TCase {
        const char* Type;
        std::vector<std::string> Pages, Titles, Steps;
    } const cases[] = {
        {"TableToTable",
         {"OpenTableDlg", "SetTableDlg", "PreviewSummaryDlg", "OutputDlg"},
         {"Source", "Target", "Summary", "Convert"},
         {"Open Source", "Set Target", "Summary", "Convert Data"}},
        {"QueryToTable",
         {"OpenQueryDlg", "SetTableDlg", "PreviewSummaryDlg", "OutputDlg"},
         {"Source", "Target", "Summary", "Convert"},
         {"Open Source", "Set Target", "Summary", "Convert Data"}},
        {"TableSetToTable",
         {"SelectSourceDBSchemaDlg", "SetTableDlg", "PreviewSummaryDlg", "OutputAllDlg"},
         {"Open Source", "Target", "Summary", "Convert"},
         {"Open Source Set", "Set Target", "Summary", "Convert Data"}},
        {"TableSetToTableSet",
         {"SelectSourceDBSchemaDlg", "SelectDestDBSchemaDlg", "ItemMapDlg", "SimpleSummaryDlg", "OutputAllDlg"},
         {"Open Source", "Target", "Map", "Summary", "Convert"},
         {"Open Source Set", "Set Target Set", "Map Items", "Summary", "Convert Data"}},
    };
    for (const TCase& c : cases) {
        auto w = Make(c.Type);
        std::vector<std::string> pages, titles, steps;
        for (TWizardDlg* p : w->Pages()) {
            pages.push_back(p->objectName().toStdString());
            titles.push_back(p->windowTitle().toStdString());
            // Every page carries the same step image, holding the wizard's full caption list.
            EXPECT_EQ(p->StepImage()->objectName(), "wimg1");
            EXPECT_EQ(p->StepImage()->Steps(), w->StepCaptions());
        }
        // Each caption is a pair, and the test compares its second member.
        for (const auto& s : w->StepCaptions()) steps.push_back(s.second);
        EXPECT_EQ(pages, c.Pages) << c.Type;
        EXPECT_EQ(titles, c.Titles) << c.Type;
        EXPECT_EQ(steps, c.Steps) << c.Type;
        w->Start();
        EXPECT_FALSE(w->SourcePage()->findChild<QPushButton*>("btnBack")->isVisible()) << c.Type;
        EXPECT_TRUE(w->SourcePage()->isSizeGripEnabled());
        const QString view = w->ConvertPage()->findChild<QPushButton*>("btnView")->text();
        // Only the set-to-set wizard's convert page labels this button "View Last".
        EXPECT_EQ(view, std::string(c.Type) == "TableSetToTableSet" ? "View Last" : "View") << c.Type;
        // Escape cancels: every page closes.
        QTest::keyClick(w->SourcePage(), Qt::Key_Escape);
        EXPECT_TRUE(w->IsClosed()) << c.Type;
        EXPECT_EQ(VisiblePage(*w), nullptr) << c.Type;
    }
}

TEST_F(Wizard, EveryPageCarriesItsControlsByName) {
    const std::map<std::string, std::vector<const char*>> expected = {
        {"OpenTableDlg",
         {"wimg1", "lblSourceSchema", "cbbSourceSchema", "lblSourceTable", "cbbSourceTable", "chkShowViews", "grdData",
          "btnBack", "btnNext", "btnCancel"}},
        {"OpenQueryDlg", {"wimg1", "lblQuery", "edtSql", "btnGetFields", "grdData", "btnBack", "btnNext", "btnCancel"}},
        {"SelectSourceDBSchemaDlg",
         {"wimg1", "lblSourceSchema", "cbbSourceSchema", "chkShowViews", "grdTableList", "btnSelectAll",
          "btnSelectNone", "btnNext", "btnCancel"}},
        {"SetTableDlg",
         {"wimg1", "lblDestSchema", "cbbDestSchema", "lbl3", "cbbDestTable", "btnNewTable", "btnRefreshTables", "lbl1",
          "cbbLoadType", "lblUpdateKey", "cbbUpdateKey", "lbl4", "grdFields", "btnSelectAll", "btnSelectNone",
          "btnBack", "btnNext", "btnCancel"}},
        {"SelectDestDBSchemaDlg",
         {"wimg1", "lblDestSchema", "cbbDestSchema", "grdTableList", "lblSaveType", "rgConvertType", "btnBack",
          "btnNext", "btnCancel"}},
        {"ItemMapDlg", {"wimg1", "grdTables", "btnSelectAll", "btnSelectNone", "btnBack", "btnNext", "btnCancel"}},
        {"PreviewSummaryDlg",
         {"wimg1", "lbl1", "memSummary", "Label2", "grdPreview", "lbl2", "cbbConvertRows", "edtConvertRows",
          "lblSkipRows", "edtSkipRows", "lblErrorsToAllow", "edtErrorsToAllow", "Label1", "edtLogFile", "btnBack",
          "btnNext", "btnCancel"}},
        {"SimpleSummaryDlg",
         {"wimg1", "lbl1", "memSummary", "lbl2", "cbbConvertRows", "edtConvertRows", "lblSkipRows", "edtSkipRows",
          "lblErrorsToAllow", "edtErrorsToAllow", "Label1", "edtLogFile", "btnBack", "btnNext", "btnCancel"}},
        {"OutputDlg",
         {"wimg1", "lblNotify", "pbConvert", "lblPercent", "lblMessage", "lbl1", "memOutput", "btnBack", "btnStop",
          "btnClose", "btnSaveConfig", "btnView"}},
        {"OutputAllDlg",
         {"wimg1", "lblNotify", "pbConvert", "lblPercent", "lblMessage", "pbBatch", "lblBatchPercent",
          "lblBatchMessage", "lblBatchNotify", "grdResults", "lbl1", "memOutput", "btnBack", "btnStop", "btnClose",
          "btnSaveConfig", "btnView"}}};
    // The exact count of 1 makes each listed name unique within its page. seen must cover every
    // expected page, so no entry in the table goes unused.
    std::set<std::string> seen;
    for (const char* type : {"TableToTable", "QueryToTable", "TableSetToTable", "TableSetToTableSet"}) {
        auto w = Make(type);
        for (TWizardDlg* p : w->Pages()) {
            const std::string page = p->objectName().toStdString();
            ASSERT_EQ(expected.count(page), 1u) << page;
            seen.insert(page);
            for (const char* name : expected.at(page))
                EXPECT_EQ(p->findChildren<QWidget*>(name).size(), 1) << page << "." << name;
        }
    }
    EXPECT_EQ(seen.size(), expected.size());
    // A missing control is named with its page.
    auto w = Make("TableToTable");
    // Control throws when the name is missing, and the message names both the control and the
    // page.
    try {
        w->DestPage()->Control<QWidget>("cbbNoSuch");
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Can not find 'cbbNoSuch' in 'SetTableDlg'");
    }
}

TEST_F(Wizard, PagesRememberTheirSize) {
    {
        // The first wizard's size outlives it. A wizard of another type opens its source page at
        // the same 900×640.
        auto w = Make("TableToTable");
        w->Start();
        w->SourcePage()->resize(900, 640);
        QTest::keyClick(w->SourcePage(), Qt::Key_Escape);
        ASSERT_TRUE(w->IsClosed());
    }
    auto w = Make("QueryToTable");
    w->Start();
    EXPECT_EQ(w->SourcePage()->size(), QSize(900, 640));
    // The next page takes the place and size of the one before.
    w->SourcePage()->resize(700, 500);
    w->SourcePage()->findChild<QPlainTextEdit*>("edtSql")->setPlainText("select * from orders");
    Click(w->SourcePage(), "btnGetFields");
    PressEnter(w->SourcePage());
    ASSERT_EQ(VisiblePage(*w), w->DestPage());
    EXPECT_EQ(w->DestPage()->size(), QSize(700, 500));
}

// Runs the customers table with the grid changes made by SetUpCustomers. 300 rows arrive, NOTES
// stays null because it was excluded, and the 25 rows with the NULLIF text have a null CITY. The
// single-row check covers non-ASCII text, the date format and an 18-digit number kept exactly.
TEST_F(Wizard, TableToTableRunsWhatThePagesSay) {
    auto w = Make("TableToTable");
    SetUpCustomers(*w);
    auto* page = w->SummaryPage();
    const std::string log = Sides->Dir.file("wizard.log");
    page->findChild<QLineEdit*>("edtLogFile")->setText(QString::fromStdString(log));
    Run(*w);
    EXPECT_TRUE(w->LastRunSucceeded());
    EXPECT_EQ(Sides->Rows("select count(*) from CUSTOMERS"), std::vector<std::string>{"300"});
    EXPECT_EQ(Sides->Rows("select count(*) from CUSTOMERS where NOTES is not null"), std::vector<std::string>{"0"});
    EXPECT_EQ(Sides->Rows("select count(*) from CUSTOMERS where CITY is null"), std::vector<std::string>{"25"});
    EXPECT_EQ(Sides->Rows("select count(*) from CUSTOMERS where CITY = 'Göteborg'"), std::vector<std::string>{"25"});
    EXPECT_EQ(Sides->Rows("select NAME, to_char(JOINED, 'YYYY-MM-DD'), BIGVALUE from CUSTOMERS where CUST_ID = 1"),
              std::vector<std::string>{"François Dvorák|1990-04-08|123456789012345678"});
    auto* out = w->ConvertPage()->findChild<QPlainTextEdit*>("memOutput");
    EXPECT_NE(out->toPlainText().indexOf("Total Convert Records: 300"), -1) << out->toPlainText().toStdString();
    EXPECT_EQ(w->ConvertPage()->findChild<QLabel*>("lblPercent")->text(), "100 %");
    ExpectCommandLineReplay(*w, "customers.uld", "CUSTOMERS", "CUST_ID", log);
    const auto lines = LogLines(log);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Total Convert Records: 300"), lines.end());
    Click(w->ConvertPage(), "btnClose");
    EXPECT_TRUE(w->IsClosed());
}

TEST_F(Wizard, EachLoadTypeAndBackAfterARunRunsAgain) {
    auto w = Make("TableToTable");
    SetUpCustomers(*w);
    Run(*w);
    EXPECT_EQ(Sides->Rows("select count(*) from CUSTOMERS"), std::vector<std::string>{"300"});
    // The lambda goes Back twice to the target page, picks a load type and, for the keyed types,
    // the update key, whose box is shown only for them. whole=false skips the success check for a
    // run that ends with rows it could not place.
    auto again = [&](const char* loadType, const char* key, bool whole = true) {
        Click(w->ConvertPage(), "btnBack");
        ASSERT_EQ(VisiblePage(*w), w->SummaryPage());
        Click(w->SummaryPage(), "btnBack");
        ASSERT_EQ(VisiblePage(*w), w->DestPage());
        Choose(w->DestPage()->findChild<QComboBox*>("cbbLoadType"), loadType);
        auto* keyBox = w->DestPage()->findChild<QComboBox*>("cbbUpdateKey");
        EXPECT_EQ(keyBox->isVisible(), key != nullptr) << loadType;
        if (key) Choose(keyBox, key);
        PressEnter(w->DestPage());
        Run(*w);
        if (whole) {
            EXPECT_TRUE(w->LastRunSucceeded()) << loadType;
        }
    };
    // Append doubles the table to 600, and Replace brings it back to 300.
    again("Append", nullptr);
    EXPECT_EQ(Sides->Rows("select count(*) from CUSTOMERS"), std::vector<std::string>{"600"});
    again("Replace", nullptr);
    EXPECT_EQ(Sides->Rows("select count(*) from CUSTOMERS"), std::vector<std::string>{"300"});
    // Ten rows get a changed NAME and ten are deleted. Update then restores the names, while the
    // ten missing keys have no row to update, so the count stays 290. Upsert inserts those ten,
    // back to 300 distinct keys.
    Sides->Exec("update CUSTOMERS set NAME = 'x' where CUST_ID <= 10");
    Sides->Exec("delete from CUSTOMERS where CUST_ID > 290");
    // Ten rows have no target row to update.
    again("Update", "CUST_ID", false);
    EXPECT_EQ(Sides->Rows("select count(*) from CUSTOMERS"), std::vector<std::string>{"290"});
    EXPECT_EQ(Sides->Rows("select count(*) from CUSTOMERS where NAME = 'x'"), std::vector<std::string>{"0"});
    again("Upsert", "CUST_ID");
    EXPECT_EQ(Sides->Rows("select count(*) from CUSTOMERS"), std::vector<std::string>{"300"});
    EXPECT_EQ(Sides->Rows("select count(distinct CUST_ID) from CUSTOMERS"), std::vector<std::string>{"300"});
    // A session never saved: Close asks whether to save it (No closes).
    Click(w->ConvertPage(), "btnClose");
    // rfind with position 0 tests that the text starts with the question.
    EXPECT_EQ(Watcher->Last().rfind("Save changed session now?", 0), 0u) << Watcher->Last();
    EXPECT_TRUE(w->IsClosed());
}

// Each refusal leaves the wizard on its page. The field numbers in the messages count from 1, so
// grid row 2 is "field #3".
TEST_F(Wizard, DestinationPageChecks) {
    auto w = Make("TableToTable");
    w->Start();
    PressEnter(w->SourcePage());
    EXPECT_EQ(Watcher->Last(), "choice or input table name");
    EXPECT_EQ(VisiblePage(*w), w->SourcePage());
    Choose(w->SourcePage()->findChild<QComboBox*>("cbbSourceTable"), "customers");
    PressEnter(w->SourcePage());
    TWizardDlg* dest = w->DestPage();
    auto* newTable = dest->findChild<QToolButton*>("btnNewTable");
    EXPECT_TRUE(newTable->isEnabled());
    EXPECT_EQ(newTable->toolTip(), "Create New Table");
    Choose(dest->findChild<QComboBox*>("cbbLoadType"), "Update");
    EXPECT_TRUE(dest->findChild<QLabel*>("lblUpdateKey")->isVisible());
    PressEnter(dest);
    EXPECT_EQ(Watcher->Last(), "select update key");
    dest->findChild<QComboBox*>("cbbUpdateKey")->setEditText("NOSUCH");
    PressEnter(dest);
    EXPECT_EQ(Watcher->Last(), "Please check Update Key: NOSUCH");
    Choose(dest->findChild<QComboBox*>("cbbLoadType"), "Append");
    EXPECT_FALSE(dest->findChild<QLabel*>("lblUpdateKey")->isVisible());
    TGridModel* f = Fields(*w);
    f->setData(f->index(2, TSetTableDlg::clmFieldName), f->Cell(0, TSetTableDlg::clmFieldName), Qt::EditRole);
    PressEnter(dest);
    EXPECT_EQ(Watcher->Last(), "field #3 should not same as field #1 please change it.");
    f->setData(f->index(2, TSetTableDlg::clmFieldName), "", Qt::EditRole);
    PressEnter(dest);
    EXPECT_EQ(Watcher->Last(), "please config field #3");
    Click(dest, "btnSelectNone");
    PressEnter(dest);
    EXPECT_EQ(Watcher->Last(), "please select table fields.");
    EXPECT_EQ(VisiblePage(*w), dest);
}

// The source query is typed key by key. The reference count comes from the source through the DBF
// engine and must lie between 0 and 40 exclusive, so a wrong filter shows.
TEST_F(Wizard, QueryToTable) {
    auto w = Make("QueryToTable");
    w->Start();
    TWizardDlg* source = w->SourcePage();
    PressEnter(source);
    EXPECT_EQ(Watcher->Last(), "Please input query.");
    auto* sql = source->findChild<QPlainTextEdit*>("edtSql");
    sql->setFocus();
    QTest::keyClicks(sql, "select * from orders where AMOUNT > 0");
    Click(source, "btnGetFields");
    EXPECT_EQ(source->findChild<QTableView*>("grdData")->model()->columnCount(), 8);
    PressEnter(source);
    Choose(w->DestPage()->findChild<QComboBox*>("cbbDestTable"), "ORDER_LINES");
    TGridModel* f = Fields(*w);
    ASSERT_EQ(f->rowCount(), 7);
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(f->Cell(r, TSetTableDlg::clmFieldName), f->Cell(r, TSetTableDlg::clmFileData)) << r;
    PressEnter(w->DestPage());
    const std::string log = Sides->Dir.file("query-wizard.log");
    w->SummaryPage()->findChild<QLineEdit*>("edtLogFile")->setText(QString::fromStdString(log));
    Run(*w);
    EXPECT_TRUE(w->LastRunSucceeded());
    // The reference count is read from the source by the DBF engine itself.
    TUniQuery q(Sides->Sides.Source.GetConnection());
    q.SetSQL("select count(*) from orders where AMOUNT > 0");
    q.Open();
    const int positive = std::atoi(q.Field(0).AsString().c_str());
    EXPECT_GT(positive, 0);
    EXPECT_LT(positive, 40);
    EXPECT_EQ(Sides->Rows("select count(*) from ORDER_LINES"), std::vector<std::string>{std::to_string(positive)});
    ExpectCommandLineReplay(*w, "orders.ulq", "ORDER_LINES", "ORDER_NO", log);
}

// All source tables start checked. After Select None, Next is refused. Clicking a row's check cell
// selects it, and setData takes over if the click did not toggle it. The two sales tables give 40
// and 25 rows, which are the 65 in SALES.
TEST_F(Wizard, SimilarTablesToOneTable) {
    auto w = Make("TableSetToTable");
    w->Start();
    TWizardDlg* source = w->SourcePage();
    auto* grid = source->findChild<QTableView*>("grdTableList");
    auto* m = static_cast<TGridModel*>(grid->model());
    ASSERT_GE(m->rowCount(), 6);
    for (int r = 0; r < m->rowCount(); ++r) EXPECT_TRUE(m->IsChecked(r));
    Click(source, "btnSelectNone");
    PressEnter(source);
    EXPECT_EQ(Watcher->Last(), "Please select items.");
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->Cell(r, 1).startsWith("sales_")) {
            // A click on the check box of the row.
            const QRect cell = grid->visualRect(m->index(r, 0));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            if (!m->IsChecked(r)) m->setData(m->index(r, 0), Qt::Checked, Qt::CheckStateRole);
        }
    PressEnter(source);
    ASSERT_EQ(VisiblePage(*w), w->DestPage());
    Choose(w->DestPage()->findChild<QComboBox*>("cbbDestTable"), "SALES");
    PressEnter(w->DestPage());
    const std::string log = Sides->Dir.file("sales-wizard.log");
    w->SummaryPage()->findChild<QLineEdit*>("edtLogFile")->setText(QString::fromStdString(log));
    Run(*w);
    EXPECT_TRUE(w->LastRunSucceeded());
    EXPECT_EQ(Sides->Rows("select count(*) from SALES"), std::vector<std::string>{"65"});
    TGridModel* results = w->ConvertPage()->ResultModel();
    ASSERT_EQ(results->rowCount(), 2);
    EXPECT_EQ(results->Cell(0, 0).toStdString() + "|" + results->Cell(0, 1).toStdString() + "|" +
                  results->Cell(0, 2).toStdString(),
              "sales_2023|Success|40");
    EXPECT_EQ(results->Cell(1, 1).toStdString() + "|" + results->Cell(1, 2).toStdString(), "Success|25");
    EXPECT_EQ(w->ConvertPage()->findChild<QLabel*>("lblBatchPercent")->text(), "100 %");
    ExpectCommandLineReplay(*w, "sales.uls", "SALES", "SALE_ID", log);
}

// Next on the destination set page leads to the item map page, its Next to
// the summary, and Back walks the same way home.
TEST_F(Wizard, TablesToTablesGoesThroughItsItemMapPage) {
    // Pages()[2] is the item map page. The target schema lists four tables and the map lists six
    // items. No message box may appear on the way.
    auto w = Make("TableSetToTableSet");
    w->Start();
    PressEnter(w->SourcePage());
    ASSERT_EQ(VisiblePage(*w), w->DestPage());
    EXPECT_EQ(w->DestPage()->findChild<QTableView*>("grdTableList")->model()->rowCount(), 4);
    PressEnter(w->DestPage());
    TWizardDlg* map = w->Pages()[2];
    ASSERT_EQ(VisiblePage(*w), map);
    EXPECT_EQ(map->windowTitle(), "Map");
    EXPECT_EQ(map->findChild<QTableView*>("grdTables")->model()->rowCount(), 6);
    EXPECT_TRUE(Watcher->Texts.empty()) << Watcher->Last();
    PressEnter(map);
    ASSERT_EQ(VisiblePage(*w), w->SummaryPage());
    Click(w->SummaryPage(), "btnBack");
    EXPECT_EQ(VisiblePage(*w), map);
    Click(map, "btnBack");
    EXPECT_EQ(VisiblePage(*w), w->DestPage());
}

// Every control shows what the session file says.
TEST_F(Wizard, SavedSessionsLoadBackIntoTheirWizards) {
    auto prepare = [&](const std::string& name) { return Prepare(name); };
    {
        auto w = Make("TableToTable");
        w->LoadSession(prepare("customers.uld"));
        EXPECT_EQ(VisiblePage(*w), w->SummaryPage());
        // The loaded session fills every page, even those not shown, so the source and target
        // pages can be read while the summary page is visible.
        EXPECT_EQ(w->SourcePage()->findChild<QComboBox*>("cbbSourceTable")->currentText(), "customers");
        EXPECT_EQ(w->DestPage()->findChild<QComboBox*>("cbbDestTable")->currentText(), "CUSTOMERS");
        EXPECT_EQ(w->DestPage()->findChild<QComboBox*>("cbbDestSchema")->currentText(), "SCOTT");
        EXPECT_EQ(w->DestPage()->findChild<QComboBox*>("cbbLoadType")->currentText(), "Replace");
        TGridModel* f = Fields(*w);
        ASSERT_EQ(f->rowCount(), 8);
        for (int r = 0; r < 8; ++r) {
            EXPECT_TRUE(f->IsChecked(r));
            EXPECT_EQ(f->Cell(r, TSetTableDlg::clmFieldName), f->Cell(r, TSetTableDlg::clmFileData));
        }
        EXPECT_EQ(f->Cell(Row(f, "JOINED"), TSetTableDlg::clmDataFormat), "Auto Detect");
        EXPECT_EQ(w->SummaryPage()->findChild<QComboBox*>("cbbConvertRows")->currentText(), "All");
        EXPECT_EQ(w->SummaryPage()->findChild<QSpinBox*>("edtErrorsToAllow")->value(), 0);
        EXPECT_EQ(w->SummaryPage()->findChild<QLineEdit*>("edtLogFile")->text(), "");
        // Nothing changed: closing asks nothing.
        Click(w->SummaryPage(), "btnCancel");
        EXPECT_TRUE(w->IsClosed());
    }
    {
        auto w = Make("QueryToTable");
        w->LoadSession(prepare("orders.ulq"));
        EXPECT_NE(w->SourcePage()->findChild<QPlainTextEdit*>("edtSql")->toPlainText().indexOf("AMOUNT > 0"), -1);
        EXPECT_EQ(w->DestPage()->findChild<QComboBox*>("cbbDestTable")->currentText(), "ORDER_LINES");
        EXPECT_EQ(Fields(*w)->rowCount(), 7);
        EXPECT_GT(w->SourcePage()->findChild<QTableView*>("grdData")->model()->rowCount(), 0);
    }
    {
        auto w = Make("TableSetToTable");
        // The loaded similar-tables session runs straight from its summary page and loads the same
        // 65 rows as the driven wizard.
        w->LoadSession(prepare("sales.uls"));
        auto* m = static_cast<TGridModel*>(w->SourcePage()->findChild<QTableView*>("grdTableList")->model());
        QStringList checked;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->IsChecked(r)) checked << m->Cell(r, 1);
        EXPECT_EQ(checked, (QStringList{"sales_2023", "sales_2024"}));
        EXPECT_EQ(w->DestPage()->findChild<QComboBox*>("cbbDestTable")->currentText(), "SALES");
        Run(*w);
        EXPECT_TRUE(w->LastRunSucceeded());
        EXPECT_EQ(Sides->Rows("select count(*) from SALES"), std::vector<std::string>{"65"});
    }
    {
        auto w = Make("TableSetToTableSet");
        w->LoadSession(prepare("catalog.ula"));
        EXPECT_EQ(VisiblePage(*w), w->SummaryPage());
        auto* m = static_cast<TGridModel*>(w->SourcePage()->findChild<QTableView*>("grdTableList")->model());
        QStringList checked;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->IsChecked(r)) checked << m->Cell(r, 1);
        // The list is sorted so the check does not depend on the grid's order.
        checked.sort();
        EXPECT_EQ(checked, (QStringList{"kontakty", "products"}));
        EXPECT_EQ(w->DestPage()->findChild<QComboBox*>("cbbDestSchema")->currentText(), "SCOTT");
        auto* group = w->DestPage()->findChild<QButtonGroup*>("grpConvertType");
        ASSERT_NE(group->checkedButton(), nullptr);
        EXPECT_EQ(group->checkedButton()->text(), "Replace");
        // The loaded session runs as the command line runs it.
        Run(*w);
        EXPECT_TRUE(w->LastRunSucceeded());
        EXPECT_EQ(w->ConvertPage()->ResultModel()->rowCount(), 2);
        EXPECT_GT(std::atoi(Sides->Rows("select count(*) from PRODUCTS").at(0).c_str()), 0);
    }
}

TEST_F(Wizard, StopLeavesTheItemPartlyWithItsCommittedRows) {
    bmtest::TempDir big;
    // The source is switched to a folder with a 20000-row table, so the run lasts long enough to
    // be stopped or broken partway.
    WriteBigTable(big.path(), 20000);
    Sides->Sides.Source.Logoff();
    ASSERT_TRUE(Sides->Sides.Source.Logon->LogonFromParams({"dbf_database=" + big.path().string()}));
    Sides->Exec("create table BIG (ID NUMBER(10), NAME VARCHAR2(30), BORN DATE)");
    auto w = Make("TableSetToTable");
    w->Start();
    PressEnter(w->SourcePage());
    Choose(w->DestPage()->findChild<QComboBox*>("cbbDestTable"), "BIG");
    PressEnter(w->DestPage());
    auto& execute = *w->ViewConfiguration().ExecuteController();
    int ticks = 0;
    // OnProcessEvents is called during the run. The second call presses Stop, so some rows are
    // committed before the stop is seen.
    execute.OnProcessEvents = [&] {
        if (++ticks == 2) Click(w->ConvertPage(), "btnStop");
    };
    Run(*w);
    EXPECT_FALSE(w->LastRunSucceeded());
    TGridModel* results = w->ConvertPage()->ResultModel();
    ASSERT_EQ(results->rowCount(), 1);
    // A stopped item shows "Partly", with a committed count between 0 and 20000 exclusive that
    // equals the target table's count.
    EXPECT_EQ(results->Cell(0, 1), "Partly");
    const std::string rows = results->Cell(0, 2).toStdString();
    EXPECT_GT(std::atoi(rows.c_str()), 0);
    EXPECT_LT(std::atoi(rows.c_str()), 20000);
    EXPECT_EQ(Sides->Rows("select count(*) from BIG"), std::vector<std::string>{rows});
    const QString out = w->ConvertPage()->findChild<QPlainTextEdit*>("memOutput")->toPlainText();
    // "Stopped" must appear exactly twice as a whole line of output.
    EXPECT_EQ(out.count(QRegularExpression("^Stopped$", QRegularExpression::MultilineOption)), 2) << out.toStdString();
    EXPECT_NE(out.indexOf(QString::fromStdString("Total Convert Records: " + rows)), -1);
    EXPECT_TRUE(w->ConvertPage()->findChild<QPushButton*>("btnClose")->isEnabled());
    EXPECT_FALSE(w->ConvertPage()->findChild<QPushButton*>("btnStop")->isEnabled());
}

// Closing the convert page while it runs waits for the end of the run.
TEST_F(Wizard, ACloseDuringARunWaitsForItsEnd) {
    bmtest::TempDir big;
    WriteBigTable(big.path(), 20000);
    Sides->Sides.Source.Logoff();
    ASSERT_TRUE(Sides->Sides.Source.Logon->LogonFromParams({"dbf_database=" + big.path().string()}));
    Sides->Exec("create table BIG (ID NUMBER(10), NAME VARCHAR2(30), BORN DATE)");
    auto w = Make("TableToTable");
    w->Start();
    Choose(w->SourcePage()->findChild<QComboBox*>("cbbSourceTable"), "big");
    PressEnter(w->SourcePage());
    ASSERT_EQ(VisiblePage(*w), w->DestPage());
    Choose(w->DestPage()->findChild<QComboBox*>("cbbDestTable"), "BIG");
    PressEnter(w->DestPage());
    bool asked = false, closedWhileRunning = false;
    // The first tick closes the convert page mid-run. The flag records whether the wizard closed
    // or the page hid while the run went on, and later ticks keep checking. The close takes effect
    // only after the run ends, so all 20000 rows arrive.
    w->ViewConfiguration().ExecuteController()->OnProcessEvents = [&] {
        if (asked) {
            closedWhileRunning = closedWhileRunning || w->IsClosed();
            return;
        }
        asked = true;
        w->ConvertPage()->close();
        closedWhileRunning = w->IsClosed() || !w->ConvertPage()->isVisible();
    };
    PressEnter(w->SummaryPage());
    ASSERT_TRUE(WaitFor([&] { return !w->ConvertPage()->IsConverting(); }));
    ASSERT_TRUE(asked);
    EXPECT_FALSE(closedWhileRunning);
    EXPECT_TRUE(w->IsClosed());
    EXPECT_EQ(Sides->Rows("select count(*) from BIG"), std::vector<std::string>{"20000"});
}

TEST_F(Wizard, ALostConnectionShowsTheItemFailedWithItsCommittedRows) {
    bmtest::TempDir big;
    WriteBigTable(big.path(), 20000);
    Sides->Sides.Source.Logoff();
    ASSERT_TRUE(Sides->Sides.Source.Logon->LogonFromParams({"dbf_database=" + big.path().string()}));
    Sides->Exec("create table BIG (ID NUMBER(10), NAME VARCHAR2(30), BORN DATE)");
    auto w = Make("TableSetToTable");
    w->Start();
    PressEnter(w->SourcePage());
    Choose(w->DestPage()->findChild<QComboBox*>("cbbDestTable"), "BIG");
    PressEnter(w->DestPage());
    // A second connection counts the target's rows from outside the run.
    TUniConnection watcher;
    bmtest::OpenOracle(watcher, *Sides->Server);
    bool stopped = false;
    w->ViewConfiguration().ExecuteController()->OnProcessEvents = [&] {
        // Once 1000 rows are committed, the counting connection is closed and the server stopped,
        // so the run loses its connection with rows already committed.
        if (stopped || std::stoll(bmtest::QueryRows(watcher, "select count(*) from BIG").at(0)) < 1000) return;
        watcher.Close();
        Sides->Server->stop();
        stopped = true;
    };
    Run(*w);
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(w->LastRunSucceeded());
    TGridModel* results = w->ConvertPage()->ResultModel();
    ASSERT_EQ(results->rowCount(), 1);
    EXPECT_EQ(results->Cell(0, 1), "Failed");
    const std::string committed = results->Cell(0, 2).toStdString();
    ASSERT_FALSE(committed.empty());
    EXPECT_GE(std::stoll(committed), 1000);
    const QString out = w->ConvertPage()->findChild<QPlainTextEdit*>("memOutput")->toPlainText();
    EXPECT_NE(out.indexOf(QString::fromStdString("Total Convert Records: " + committed)), -1) << out.toStdString();
    // After a restart, the rows in the table must equal the count the failed item reported.
    Sides->StartServer();
    TUniConnection again;
    bmtest::OpenOracle(again, *Sides->Server);
    EXPECT_EQ(bmtest::QueryRows(again, "select count(*) from BIG"), std::vector<std::string>{committed});
}

TEST_F(Wizard, SummaryPageRowsAndLogFile) {
    auto w = Make("TableToTable");
    SetUpCustomers(*w);
    TWizardDlg* page = w->SummaryPage();
    auto* log = page->findChild<QLineEdit*>("edtLogFile");
    EXPECT_NE(log->text().indexOf(".log"), -1);
    // The log file edit is read-only, and the test sets its text through code.
    EXPECT_TRUE(log->isReadOnly());
    // An uncreatable path is refused with the system's reason and the edit is emptied. An existing
    // file is truncated to a single CRLF.
    log->setText("/nonexistent-folder/x.log");
    EXPECT_EQ(Watcher->Last().rfind("Can not create log file \"/nonexistent-folder/x.log\": ", 0), 0u)
        << Watcher->Last();
    EXPECT_EQ(log->text(), "");
    const std::string existing = Sides->Dir.file("old.log");
    std::ofstream(existing) << "old lines\n";
    log->setText(QString::fromStdString(existing));
    EXPECT_EQ(TWizardSidesFixture::ReadText(existing), "\r\n");

    auto* rows = page->findChild<QComboBox*>("cbbConvertRows");
    auto* count = page->findChild<QSpinBox*>("edtConvertRows");
    auto* skip = page->findChild<QSpinBox*>("edtSkipRows");
    EXPECT_FALSE(count->isVisible());
    Choose(rows, "Part");
    EXPECT_TRUE(count->isVisible());
    EXPECT_TRUE(skip->isVisible());
    EXPECT_TRUE(page->findChild<QLabel*>("lblSkipRows")->isVisible());
    // "Part" with 10 rows and 5 skipped loads source rows 6 to 15, which gives "6-15/10".
    count->setValue(10);
    skip->setValue(5);
    Run(*w);
    EXPECT_EQ(Sides->Rows("select min(CUST_ID) || '-' || max(CUST_ID) || '/' || count(*) from CUSTOMERS"),
              std::vector<std::string>{"6-15/10"});
    Click(w->ConvertPage(), "btnBack");
    Choose(rows, "All");
    EXPECT_FALSE(count->isVisible());
    // Back on "All", the session stores LoadRows 0 but keeps SkipRows 5.
    w->ViewConfiguration().SaveAllControllers();
    EXPECT_EQ(w->Session().RowsSelectOptions->LoadRows, 0);
    EXPECT_EQ(w->Session().RowsSelectOptions->SkipRows, 5);
}

// Every wizard the window opens: the name of its first visible page goes
// into first ("(none)" without one) and Escape closes it.
void RecordFirstPages(TMainForm& form, std::vector<std::string>& first) {
    form.OnWizardCreated = [&first](TConvertWizard& w) {
        // The pages may be gone when the timer fires (a wizard that failed).
        std::vector<QPointer<TWizardDlg>> pages(w.Pages().begin(), w.Pages().end());
        // The zero timer runs after the wizard has shown its first page. Escape then closes it, so
        // the next action can open another.
        QTimer::singleShot(0, [pages, &first] {
            for (const QPointer<TWizardDlg>& p : pages)
                if (p && p->isVisible()) {
                    first.push_back(p->objectName().toStdString());
                    QTest::keyClick(p, Qt::Key_Escape);
                    return;
                }
            first.push_back("(none)");
        });
    };
}

TEST_F(Wizard, MainWindowOpensTheWizards) {
    TMainFormContext c;
    c.Source = Sides->Sides.Source;
    c.Dest = Sides->Sides.Dest;
    c.LogonOnFirstShow = false;
    TMainForm form(c);
    std::vector<std::string> first;
    RecordFirstPages(form, first);
    for (const char* a : {"actTableToTable", "actQueryToTable", "actTablesToTable", "actTablesToTables"}) {
        form.Action(a)->setEnabled(true);
        form.Action(a)->trigger();
    }
    // Each action's wizard opens on its own source page. The two set types share
    // SelectSourceDBSchemaDlg.
    EXPECT_EQ(first, (std::vector<std::string>{"OpenTableDlg", "OpenQueryDlg", "SelectSourceDBSchemaDlg",
                                               "SelectSourceDBSchemaDlg"}));
    // A session file opens on its wizard's summary page.
    first.clear();
    form.RunWizard("TableToTable", Prepare("customers.uld"));
    form.RunWizard("TableSetToTableSet", Prepare("catalog.ula"));
    EXPECT_EQ(first, (std::vector<std::string>{"PreviewSummaryDlg", "SimpleSummaryDlg"}));
    // A file that is no session says why.
    const std::string bad = Sides->Dir.file("bad.uld");
    // The named table is not in the source folder. Loading shows one message box and no page,
    // which is recorded as "(none)".
    std::ofstream(bad) << "[Load]\nConvertType=TableToTable\nSourceTable=nosuch\n";
    form.RunWizard("TableToTable", bad);
    EXPECT_EQ(Watcher->Texts.size(), 1u) << ::testing::PrintToString(Watcher->Texts);
    EXPECT_EQ(first, (std::vector<std::string>{"PreviewSummaryDlg", "SimpleSummaryDlg", "(none)"}));
}

// A grid of 500 source columns maps through the same model as a small one.
TEST_F(Wizard, FiveHundredColumnsMap) {
    std::string cols, sel;
    for (int i = 1; i <= 500; ++i) {
        // Builds "C1 NUMBER(6), …, C500 NUMBER(6)" and a select that puts CUST_ID into every
        // column, so C500 equals C1 in all 300 rows.
        cols += (i > 1 ? ", " : "") + std::string("C") + std::to_string(i) + " NUMBER(6)";
        sel += (i > 1 ? ", " : "") + std::string("CUST_ID as C") + std::to_string(i);
    }
    Sides->Exec("create table WIDE (" + cols + ")");
    auto w = Make("QueryToTable");
    w->Start();
    auto* sql = w->SourcePage()->findChild<QPlainTextEdit*>("edtSql");
    sql->setPlainText(QString::fromStdString("select " + sel + " from customers"));
    Click(w->SourcePage(), "btnGetFields");
    PressEnter(w->SourcePage());
    Choose(w->DestPage()->findChild<QComboBox*>("cbbDestTable"), "WIDE");
    TGridModel* f = Fields(*w);
    ASSERT_EQ(f->rowCount(), 500);
    EXPECT_EQ(f->Cell(499, TSetTableDlg::clmFieldName), "C500");
    // No widget per cell.
    EXPECT_LT(w->DestPage()->findChildren<QWidget*>().size(), 200);
    PressEnter(w->DestPage());
    Run(*w);
    EXPECT_TRUE(w->LastRunSucceeded());
    EXPECT_EQ(Sides->Rows("select count(*) from WIDE where C500 = C1"), std::vector<std::string>{"300"});
}

}  // namespace

// The convert page's "Save Config" goes through the session save dialog and
// the batch-file dialog into a folder whose name holds blanks, quotes, "$"
// and backticks; the script that the dialog writes, run from a shell,
// converts the same rows again and ends with status 0. The script holds no
// password, the session file only the scrambled one.
TEST_F(Wizard, SavedSessionScriptRunsFromTheShell) {
    const std::string program = BM_PROGRAM;
    if (program.empty()) GTEST_SKIP() << "the program is not built";
    auto w = Make("TableToTable");
    w->LoadSession(Prepare("customers.uld"));
    Run(*w);
    ASSERT_TRUE(w->LastRunSucceeded());
    const std::string select = "select * from CUSTOMERS order by CUST_ID";
    const auto rows = Sides->Rows(select);
    ASSERT_EQ(rows.size(), 300u);

    // Blanks, both quote kinds, "$", backticks and "&" in the folder and file names must all
    // survive the dialogs, the script and the shell.
    const std::filesystem::path folder = Sides->Dir.path() / "odd 'dir' \"q\" $HOME `id` & x";
    std::filesystem::create_directories(folder);
    const std::string session = (folder / "my \"session\" 's'.uld").string();
    const std::string log = (folder / "my \"session\" 's'.log").string();
    const std::string script = (folder / "my \"session\" 's'.sh").string();
    std::vector<std::string> opened;
    // The batch dialog gets the real program, and a hook records the script it would open instead
    // of opening it.
    w->OnBatchDialogCreated = [&](TLogonBatchFileCreateDlg& dlg) {
        dlg.Program = program;
        dlg.OnOpenScript = [&](const std::string& file) { opened.push_back(file); };
    };
    std::vector<std::string> handled;
    Watcher->Handler = [&](QWidget* widget) {
        // Returning true for wizard pages keeps the watcher from rejecting the wizard that opened
        // the dialogs.
        if (dynamic_cast<TWizardDlg*>(widget)) return true;
        const std::string name = widget->objectName().toStdString();
        handled.push_back(name);
        if (name == "dlgSessionSave") {
            EXPECT_EQ(widget->windowTitle(), "Save Session");
            EXPECT_EQ(widget->findChild<QLabel*>("lblSessionDesc")->text().toStdString(),
                      TSessionManager::SaveDialogTitle(w->Session()));
            auto* edit = widget->findChild<QLineEdit*>("edtSessionFile");
            edit->setText(QString::fromStdString(session));
            // The clicks are queued so the handler returns before each dialog closes and the next
            // one opens.
            QMetaObject::invokeMethod(widget->findChild<QPushButton*>("btnSaveAndBatch"), "click",
                                      Qt::QueuedConnection);
            return true;
        }
        if (name == "dlgCreateBatchFile") {
            EXPECT_EQ(widget->findChild<QLineEdit*>("edtSessionFile")->text().toStdString(), session);
            EXPECT_EQ(widget->findChild<QLineEdit*>("edtLogFile")->text().toStdString(), log);
            EXPECT_EQ(widget->findChild<QLineEdit*>("edtBatchFile")->text().toStdString(), script);
            const std::string params = widget->findChild<QLabel*>("lblDestDBOptionString")->text().toStdString();
            EXPECT_NE(params.find("oracle_password=\"******\""), std::string::npos) << params;
            EXPECT_EQ(params.find("tiger"), std::string::npos) << params;
            EXPECT_NE(widget->findChild<QLabel*>("lblDestDBType")->text().indexOf("(Target DB)"), -1);
            QMetaObject::invokeMethod(widget->findChild<QPushButton*>("btnOK"), "click", Qt::QueuedConnection);
            return true;
        }
        return false;
    };
    Click(w->ConvertPage(), "btnSaveConfig");
    ASSERT_TRUE(WaitFor([&] { return !opened.empty(); }, 20000)) << ::testing::PrintToString(handled);
    // The message box shown last reports the created file, which the final assertion checks.
    EXPECT_EQ(handled, (std::vector<std::string>{"dlgSessionSave", "dlgCreateBatchFile", "msgBox"}));
    EXPECT_EQ(Watcher->Last(), "File " + script + " Created.");
    EXPECT_EQ(opened, std::vector<std::string>{script});
    const std::string text = TWizardSidesFixture::ReadText(script);
    EXPECT_EQ(text.find("tiger"), std::string::npos) << text;
    const std::string sessionText = TWizardSidesFixture::ReadText(session);
    EXPECT_NE(sessionText.find("[TargetDB]"), std::string::npos);
    EXPECT_EQ(sessionText.find("tiger"), std::string::npos);
    // The script must carry the owner's execute bit to run as a command.
    struct stat st {};
    ASSERT_EQ(::stat(script.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);

    Sides->Exec("delete from CUSTOMERS");
    Sides->Exec("commit");
    ASSERT_EQ(Sides->Rows("select count(*) from CUSTOMERS"), std::vector<std::string>{"0"});
    // ShellQuote passes the odd path to the shell as one word. The run starts from the test
    // folder, and timeout bounds it.
    const int rc = std::system(
        ("cd '" + Sides->Dir.path().string() + "' && timeout 120 " + ShellQuote(script) + " > /dev/null 2>&1").c_str());
    // WIFEXITED must hold before WEXITSTATUS is read, because a killed process has no exit status.
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 0) << TWizardSidesFixture::ReadText(log);
    EXPECT_EQ(Sides->Rows(select), rows);
    EXPECT_NE(TWizardSidesFixture::ReadText(log).find("Total Convert Records: 300"), std::string::npos);
    Click(w->ConvertPage(), "btnClose");
}

// The start-task dialog's links run the wizards and session actions of the
// main window; an entry of a recent-session list opens that file in the
// wizard of its list.
TEST_F(Wizard, StartTaskOpensWizardsAndRecentSessions) {
    TMainFormContext c;
    c.Source = Sides->Sides.Source;
    c.Dest = Sides->Sides.Dest;
    c.LogonOnFirstShow = false;
    TMainForm form(c);
    for (const char* a : {"actTableToTable", "actQueryToTable", "actTablesToTable", "actTablesToTables",
                          "actTableToTableSession", "actTablesToTablesSession", "actSelectTask"})
        form.Action(a)->setEnabled(true);
    std::vector<std::string> first;
    RecordFirstPages(form, first);
    const std::string catalog = Prepare("catalog.ula");
    TMruList(std::string(TTaskSession::MruRootKey) + "AllSessions").Add(catalog);
    std::function<void(TStartTaskDlg&)> step;
    // The zero timer runs each step inside the start-task dialog's loop. Every link closes the
    // dialog and opens its wizard, which RecordFirstPages then closes.
    form.OnStartTaskCreated = [&](TStartTaskDlg& dlg) { QTimer::singleShot(0, &dlg, [&dlg, &step] { step(dlg); }); };
    const std::pair<const char*, const char*> links[] = {{"lnkTableWizard", "OpenTableDlg"},
                                                         {"lnkQueryWizard", "OpenQueryDlg"},
                                                         {"lnkSimilarTablesWizard", "SelectSourceDBSchemaDlg"}};
    for (const auto& [link, page] : links) {
        first.clear();
        const std::string name = link;
        step = [name](TStartTaskDlg& dlg) {
            QTest::mouseClick(dlg.findChild<QToolButton*>(name.c_str()), Qt::LeftButton);
        };
        form.Action("actSelectTask")->trigger();
        EXPECT_EQ(first, std::vector<std::string>{page}) << link;
    }
    first.clear();
    step = [](TStartTaskDlg& dlg) {
        QMenu* menu = dlg.findChild<QMenu*>("mnuAllTablesSessions");
        ASSERT_FALSE(menu->actions().isEmpty());
        // The first entry of the all-tables list is the catalog session added above. It opens in
        // the set-to-set wizard on its summary page.
        menu->actions()[0]->trigger();
    };
    form.Action("actSelectTask")->trigger();
    EXPECT_EQ(first, std::vector<std::string>{"SimpleSummaryDlg"});
    // A session link runs the session action: its open dialog appears.
    Watcher->Names.clear();
    // A session link runs the main window's open-session action. Its file dialog is rejected by
    // the watcher, which keeps its name.
    step = [](TStartTaskDlg& dlg) { dlg.findChild<QToolButton*>("lnkTableSession")->click(); };
    form.Action("actSelectTask")->trigger();
    EXPECT_NE(std::find(Watcher->Names.begin(), Watcher->Names.end(), "dlgOpenSession"), Watcher->Names.end())
        << ::testing::PrintToString(Watcher->Names);
}
