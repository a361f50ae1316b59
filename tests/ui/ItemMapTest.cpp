// The item map page of the Tables To Tables wizard on the real widgets,
// against a copy of the sample DBF folder (or a folder made here) and the
// Oracle test server: pairing by name (letter case and file extension
// ignored), the "Fields" cell on both kinds of rows and the "Map Fields"
// dialog with the automatic and the stored map, the page's checks, a change
// of the destination schema, a saved session loaded back (and saved again
// unchanged), and whole runs whose target tables are compared value by value
// with the DBF files by an independent reader (dbfread and python-oracledb).
#include "WizardTestSupport.h"

#include "session/UConvertSession.h"
#include "session/UItemMapOptions.h"
#include "session/USessionManager.h"
#include "session/USourceSetChoiceOptions.h"
#include "session/USourceSetOptions.h"
#include "ui/UConvertDlg.h"
#include "ui/UFieldsMapper.h"
#include "ui/UItemMapColumnController.h"
#include "ui/UItemMapController.h"
#include "ui/UItemMapDlg.h"
#include "ui/UMapFieldsDlg.h"
#include "ui/USqlForm.h"
#include "ui/USqlResultModel.h"
#include "ui/USummaryDlg.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>

#include <cstdio>
#include <map>

using namespace uitest;

namespace {

enum { cInclude, cSource, cDest, cFields };

class ItemMap : public ::testing::Test {
public:
    void SetUp() override {
        BM_REQUIRE_ORACLE_TEST_SERVER();
        Sides = std::make_unique<TWizardSidesFixture>();
        Sides->ExtraUsers = ExtraUsers();
    }
    void TearDown() override {
        Watcher.reset();
        W.reset();
        Sides.reset();
    }
    virtual std::vector<std::string> ExtraUsers() const { return {}; }

    void LogOn(const std::string& folder = {}) {
        Sides->LogOn(folder);
        Watcher = std::make_unique<TModalWatcher>();
        Watcher->Handler = [this](QWidget* widget) {
            if (dynamic_cast<TWizardDlg*>(widget)) return true;
            if (auto* d = dynamic_cast<TMapFieldsDlg*>(widget)) {
                ++MapFieldsShown;
                if (OnMapFields) OnMapFields(*d);
                else d->reject();
                // The page keeps its dialog for the next row.
                Watcher->Forget();
                return true;
            }
            return false;
        };
    }

    TNToNWizard& Wizard() { return static_cast<TNToNWizard&>(*W); }
    TItemMapDlg* Page() { return Wizard().ItemMapPage(); }
    TGridModel* Grid() { return Page()->TableModel(); }
    QTableView* View() { return Page()->Grid(); }
    TNToNItemMapController& Controller() {
        return static_cast<TNToNItemMapController&>(*W->ViewConfiguration().ItemMapController());
    }
    TNToNItemMapOptions& Options() { return static_cast<TNToNItemMapOptions&>(*W->Session().ItemMapOptions); }
    TNameValueList& FieldsMaps() { return Options().DestColumnOptions->FieldsMaps; }

    // Opens the wizard and walks it to the item map page with these source
    // tables checked (all when empty).
    void OpenAtItemMap(const QStringList& tables = {}) {
        W = NewConvertWizard("TableSetToTableSet", Sides->WizardSides());
        W->Start();
        TWizardDlg* source = W->SourcePage();
        auto* grid = source->findChild<QTableView*>("grdTableList");
        auto* m = static_cast<TGridModel*>(grid->model());
        if (!tables.isEmpty()) {
            Click(source, "btnSelectNone");
            for (int r = 0; r < m->rowCount(); ++r)
                if (tables.contains(m->Cell(r, 1))) {
                    const QRect cell = grid->visualRect(m->index(r, 0));
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                    if (!m->IsChecked(r)) m->setData(m->index(r, 0), Qt::Checked, Qt::CheckStateRole);
                }
        }
        PressEnter(source);
        ASSERT_EQ(VisiblePage(*W), W->DestPage());
        PressEnter(W->DestPage());
        ASSERT_EQ(VisiblePage(*W), Page());
    }

    int RowOf(const QString& source) {
        for (int r = 0; r < Grid()->rowCount(); ++r)
            if (Grid()->Cell(r, cSource) == source) return r;
        return -1;
    }
    std::map<std::string, std::string> Pairs() {
        std::map<std::string, std::string> p;
        for (int r = 0; r < Grid()->rowCount(); ++r)
            p[Grid()->Cell(r, cSource).toStdString()] = Grid()->Cell(r, cDest).toStdString();
        return p;
    }
    void ClickFields(int row) {
        ASSERT_GE(row, 0);
        View()->scrollTo(Grid()->index(row, cFields));
        const QRect cell = View()->visualRect(Grid()->index(row, cFields));
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Picks a destination in the row's drop-down as the user does.
    void PickDest(int row, const QString& table) {
        const QModelIndex i = Grid()->index(row, cDest);
        View()->setFocus();
        View()->setCurrentIndex(i);
        View()->edit(i);
        QComboBox* box = nullptr;
        for (QComboBox* b : View()->viewport()->findChildren<QComboBox*>("cbbCell"))
            if (b->isVisible()) box = b;
        ASSERT_NE(box, nullptr);
        const int k = box->findText(table, Qt::MatchFixedString);
        ASSERT_GE(k, 0) << table.toStdString();
        box->setCurrentIndex(k);
        QTest::keyClick(box, Qt::Key_Return);
        // The editor hands its value over on the next turn of the event loop.
        ASSERT_TRUE(WaitFor([&] { return Grid()->Cell(row, cDest) == table; }, 5000))
            << Grid()->Cell(row, cDest).toStdString();
    }
    // The Map Fields grid as "checked;source;dest" lines.
    static std::vector<std::string> DialogRows(TMapFieldsDlg& d) {
        std::vector<std::string> rows;
        TGridModel* m = d.FieldModel();
        for (int r = 0; r < m->rowCount(); ++r)
            rows.push_back(std::string(m->IsChecked(r) ? "x" : "-") + ";" +
                           m->Cell(r, TMapFieldsDlg::clmSourceField).toStdString() + ";" +
                           m->Cell(r, TMapFieldsDlg::clmDestField).toStdString());
        return rows;
    }
    void Run() {
        PressEnter(Page());
        ASSERT_EQ(VisiblePage(*W), W->SummaryPage()) << Watcher->Last();
        W->SummaryPage()
            ->findChild<QLineEdit*>("edtLogFile")
            ->setText(QString::fromStdString(Sides->Dir.file("run.log")));
        PressEnter(W->SummaryPage());
        ASSERT_TRUE(WaitFor([&] { return !W->ConvertPage()->IsConverting(); }, 120000));
        ASSERT_EQ(VisiblePage(*W), W->ConvertPage());
    }
    void SaveSession(const std::string& file) {
        W->SessionManager().ShowSaveDialog = [file](const TSessionManager::TSaveDialogRequest&) {
            return TSessionManager::TSaveDialogAnswer{true, file, false};
        };
        W->ViewConfiguration().SaveFromWizard();
        ASSERT_TRUE(std::filesystem::exists(file));
    }
    // Compares source tables with their targets by dbfread and oracledb.
    void ExpectSameValues(const std::string& folder, const std::vector<std::string>& pairs) {
        std::string cmd = "/usr/bin/python3 " + bmtest::SourceDir() + "/tests/ui/itemmap_compare.py '" + folder + "' " +
                          Sides->Server->host() + " " + std::to_string(Sides->Server->port()) + " " +
                          Sides->Server->service();
        for (const std::string& p : pairs) cmd += " '" + p + "'";
        cmd += " 2>&1";
        std::string out;
        FILE* f = popen(cmd.c_str(), "r");
        ASSERT_NE(f, nullptr);
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        const int rc = pclose(f);
        if (WIFEXITED(rc) && WEXITSTATUS(rc) == 3) GTEST_SKIP() << out;
        EXPECT_EQ(rc, 0) << out;
    }

    std::unique_ptr<TWizardSidesFixture> Sides;
    std::unique_ptr<TConvertWizard> W;
    std::unique_ptr<TModalWatcher> Watcher;
    std::function<void(TMapFieldsDlg&)> OnMapFields;
    int MapFieldsShown = 0;
};

// A folder of small dBase III tables, each with the columns ID N(6) and NAME
// C(20) and `rows` rows, named by `names` (".dbf" added).
void WriteSmallTables(const std::filesystem::path& dir, const std::vector<std::string>& names, int rows) {
    for (const std::string& name : names) {
        const int headerLen = 32 + 32 * 2 + 1, recLen = 1 + 6 + 20;
        unsigned char h[32] = {0x03, 124, 6, 30};
        h[4] = static_cast<unsigned char>(rows & 0xFF);
        h[5] = static_cast<unsigned char>(rows >> 8);
        h[8] = headerLen & 0xFF;
        h[9] = headerLen >> 8;
        h[10] = recLen;
        std::ofstream out(dir / (name + ".dbf"), std::ios::binary);
        out.write(reinterpret_cast<char*>(h), 32);
        int offset = 1;
        for (auto [n, t, len] : {std::tuple{"ID", 'N', 6}, std::tuple{"NAME", 'C', 20}}) {
            unsigned char d[32] = {};
            std::strncpy(reinterpret_cast<char*>(d), n, 10);
            d[11] = static_cast<unsigned char>(t);
            std::memcpy(d + 12, &offset, 4);
            d[16] = static_cast<unsigned char>(len);
            out.write(reinterpret_cast<char*>(d), 32);
            offset += len;
        }
        out.put('\r');
        for (int r = 0; r < rows; ++r) {
            char rec[64];
            std::snprintf(rec, sizeof rec, " %6d%-20.20s", r + 1, (name + " " + std::to_string(r + 1)).c_str());
            out.write(rec, recLen);
        }
        out.put('\x1A');
    }
}

// Pairing by name: letter case ignored (a table named orders in lower
// case), "To Be Created" for a name the schema lacks.
TEST_F(ItemMap, PairsEachSourceTableByNameOrToBeCreated) {
    std::filesystem::remove(Sides->Folder.path() / "orders.dbf");
    std::filesystem::remove(Sides->Folder.path() / "orders.dbt");
    WriteSmallTables(Sides->Folder.path(), {"ORDERS", "ITEMS"}, 3);
    LogOn();
    Sides->Exec("create table \"orders\" (ORDER_NO NUMBER(8))");
    OpenAtItemMap();
    const std::map<std::string, std::string> expected = {
        {"ORDERS", "orders"},           {"ITEMS", "To Be Created"},    {"customers", "CUSTOMERS"},
        {"products", "PRODUCTS"},       {"kontakty", "To Be Created"}, {"sales_2023", "To Be Created"},
        {"sales_2024", "To Be Created"}};
    EXPECT_EQ(Pairs(), expected);
    for (int r = 0; r < Grid()->rowCount(); ++r) EXPECT_TRUE(Grid()->IsChecked(r)) << r;
    // Every listed table takes part: no include column, no select buttons.
    EXPECT_TRUE(View()->isColumnHidden(cInclude));
    EXPECT_TRUE(View()->isColumnHidden(TItemMapDlg::clmResult));
    EXPECT_TRUE(View()->isColumnHidden(TItemMapDlg::clmRows));
    EXPECT_FALSE(Page()->findChild<QPushButton*>("btnSelectAll")->isVisible());
    EXPECT_FALSE(Page()->findChild<QPushButton*>("btnSelectNone")->isVisible());
    // The drop-down offers the schema's tables and "To Be Created".
    QStringList choices = Grid()->Choices(cDest);
    EXPECT_EQ(choices.last(), "To Be Created");
    EXPECT_TRUE(choices.contains("orders"));
    EXPECT_TRUE(choices.contains("CUSTOMERS"));
    // The "..." of a source item shows the table's rows.
    int shownRows = -1;
    Watcher->Handler = [&](QWidget* widget) {
        if (dynamic_cast<TWizardDlg*>(widget)) return true;
        if (widget->objectName() == "ViewDataForm") {
            if (auto* form = widget->findChild<TSqlForm*>()) shownRows = form->Result()->rowCount();
            static_cast<QDialog*>(widget)->reject();
            return true;
        }
        return false;
    };
    const int items = RowOf("ITEMS");
    const QRect cell = View()->visualRect(Grid()->index(items, cSource));
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, TItemMapGridDelegate::ButtonRect(cell).center());
    EXPECT_EQ(shownRows, 3);
    // A click on the name itself shows nothing.
    shownRows = -1;
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(5, 5));
    EXPECT_EQ(shownRows, -1);
    // The column layout the page's package gives a grid outputer.
    const TItemMapColumnConfig& c = Controller().UIPackage().ColumnConfig;
    EXPECT_EQ(std::vector<int>({c.SourceNameColumn, c.DestColumn, c.ResultColumn, c.RowsColumn}),
              std::vector<int>({1, 2, 4, 5}));
}

// A source name with a folder or a file extension is looked up without it.
TEST_F(ItemMap, SourceNamesPairWithoutFolderAndExtension) {
    LogOn();
    OpenAtItemMap();
    struct TCase {
        const char* Source;
        const char* Dest;
    } const cases[] = {
        {"products.dbf", "PRODUCTS"},        {"sub/customers.DBF", "CUSTOMERS"}, {"SALES", "SALES"},
        {"sales.2024.dbf", "To Be Created"}, {"order_lines.x", "ORDER_LINES"},   {"order lines.dbf", "ORDER_LINES"},
        {"Order-Lines", "ORDER_LINES"},      {"To Be Created", "To Be Created"}};
    auto* choice = dynamic_cast<TSchemaChoiceOptions*>(
        static_cast<TNItemSourceSetOptions*>(W->Session().SourceSetOptions)->ChoiceOptions.get());
    ASSERT_NE(choice, nullptr);
    choice->ItemsOptions->Items.clear();
    for (const TCase& c : cases) choice->ItemsOptions->Items.push_back(c.Source);
    Controller().SourceChanged();
    ASSERT_EQ(Grid()->rowCount(), static_cast<int>(std::size(cases)));
    for (const TCase& c : cases) EXPECT_EQ(Grid()->Cell(RowOf(c.Source), cDest).toStdString(), c.Dest) << c.Source;
}

// "Fields" on a row to be created says so; on a paired row it opens "Map
// Fields" with the automatic pairing, and after OK with the stored map.
TEST_F(ItemMap, FieldsOpensMapFieldsWithTheAutomaticOrTheStoredMap) {
    LogOn();
    Sides->Exec("create table KONTAKTY_OLD (X NUMBER(1))");
    OpenAtItemMap({"customers", "kontakty"});
    const int customers = RowOf("customers"), kontakty = RowOf("kontakty");
    ASSERT_EQ(Grid()->Cell(kontakty, cDest), "To Be Created");
    ClickFields(kontakty);
    EXPECT_EQ(Watcher->Last(), "You need choice a destination item before config fields.");
    // Space on the focused Fields cell does the same.
    View()->setFocus();
    View()->setCurrentIndex(Grid()->index(kontakty, cFields));
    const size_t said = Watcher->Texts.size();
    QTest::keyClick(View(), Qt::Key_Space);
    ASSERT_EQ(Watcher->Texts.size(), said + 1);
    EXPECT_EQ(Watcher->Last(), "You need choice a destination item before config fields.");
    EXPECT_EQ(MapFieldsShown, 0);

    std::vector<std::string> shown;
    OnMapFields = [&](TMapFieldsDlg& d) {
        shown = DialogRows(d);
        EXPECT_EQ(d.windowTitle(), "Map Fields");
        EXPECT_EQ(d.size(), QSize(444, 422));
        EXPECT_TRUE(d.Grid()->isColumnHidden(TMapFieldsDlg::clmNullIf));
        // The user drops NOTES and sends CITY to NAME, then OK.
        TGridModel* m = d.FieldModel();
        for (int r = 0; r < m->rowCount(); ++r) {
            if (m->Cell(r, 1) == "NOTES") m->setData(m->index(r, 0), Qt::Unchecked, Qt::CheckStateRole);
            if (m->Cell(r, 1) == "CITY") m->setData(m->index(r, 2), "NAME", Qt::EditRole);
        }
        QTest::mouseClick(d.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    };
    ClickFields(customers);
    ASSERT_EQ(MapFieldsShown, 1);
    const std::vector<std::string> automatic = {"x;CUST_ID;CUST_ID", "x;NAME;NAME",         "x;CITY;CITY",
                                                "x;BALANCE;BALANCE", "x;BIGVALUE;BIGVALUE", "x;JOINED;JOINED",
                                                "x;ACTIVE;ACTIVE",   "x;NOTES;NOTES"};
    EXPECT_EQ(shown, automatic);
    const std::string stored = FieldsMaps().Value("customers");
    EXPECT_NE(stored.find("-1;CITY;NAME;"), std::string::npos) << stored;
    EXPECT_NE(stored.find("0;NOTES;NOTES;"), std::string::npos) << stored;

    // Shown again: the stored map; Cancel keeps it.
    OnMapFields = [&](TMapFieldsDlg& d) {
        shown = DialogRows(d);
        QTest::mouseClick(d.findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    };
    ClickFields(customers);
    ASSERT_EQ(MapFieldsShown, 2);
    std::vector<std::string> edited = automatic;
    edited[2] = "x;CITY;NAME";
    edited[7] = "-;NOTES;NOTES";
    EXPECT_EQ(shown, edited);
    EXPECT_EQ(FieldsMaps().Value("customers"), stored);

    // A destination picked by hand gets a fresh automatic map.
    PickDest(kontakty, "KONTAKTY_OLD");
    OnMapFields = [&](TMapFieldsDlg& d) {
        shown = DialogRows(d);
        d.reject();
    };
    ClickFields(kontakty);
    ASSERT_EQ(MapFieldsShown, 3);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().substr(0, 2), "x;");
    // One destination field for many columns: none pairs by name or position.
    for (const std::string& r : shown) EXPECT_EQ(r.back(), ';') << r;
}

// The page's checks: the message, and the row that gets the focus.
TEST_F(ItemMap, ChecksNameTheRowAndFocusIt) {
    LogOn();
    // Each case breaks the page and says what Next then answers: the message
    // and the focused row (-1: none checked), or "" when Next goes on.
    struct TCase {
        const char* Name;
        std::function<std::pair<std::string, int>(ItemMap&)> Break;
    };
    auto no = [](ItemMap& t, const char* name) { return std::to_string(t.RowOf(name) + 1); };
    const std::vector<TCase> cases = {
        {"stored map with an entry without destination field",
         [&](ItemMap& t) {
             t.FieldsMaps().SetValue("products", "-1;ID;ID;;0|-1;CODE;;;0|-1;TITLE;TITLE;;0");
             return std::pair{"please config table #" + no(t, "products") + " products field #2 CODE",
                              t.RowOf("products")};
         }},
        {"stored map with an entry without source field",
         [&](ItemMap& t) {
             t.FieldsMaps().SetValue("customers", "-1;CUST_ID;CUST_ID;;0|-1;;NAME;;0");
             return std::pair{"please config table #" + no(t, "customers") + " customers field #2 ",
                              t.RowOf("customers")};
         }},
        {"unchecked entries need nothing",
         [](ItemMap& t) {
             t.FieldsMaps().SetValue("customers", "0;CUST_ID;;;0|-1;NAME;NAME;;0|False;CITY;;;0");
             return std::pair{std::string(), -1};
         }},
        {"no stored map",
         [&](ItemMap& t) {
             t.FieldsMaps().SetValue("products", "");
             return std::pair{"please config table #" + no(t, "products") + " products fields", t.RowOf("products")};
         }},
        {"row without destination",
         [&](ItemMap& t) {
             t.Grid()->SetCell(t.RowOf("kontakty"), cDest, "");
             return std::pair{"please config dest table #" + no(t, "kontakty"), t.RowOf("kontakty")};
         }},
        {"no row checked",
         [](ItemMap& t) {
             t.Grid()->SetAllChecked(false);
             return std::pair{std::string("please select items"), -1};
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        OpenAtItemMap({"customers", "products", "kontakty"});
        ASSERT_EQ(Pairs(), (std::map<std::string, std::string>{
                               {"customers", "CUSTOMERS"}, {"products", "PRODUCTS"}, {"kontakty", "To Be Created"}}));
        // The automatic maps pass.
        ASSERT_TRUE(Controller().Validate()) << Watcher->Last();
        const size_t before = Watcher->Texts.size();
        const auto [message, row] = c.Break(*this);
        View()->setCurrentIndex(QModelIndex());
        PressEnter(Page());
        if (message.empty()) {
            EXPECT_EQ(Watcher->Texts.size(), before) << Watcher->Last();
            EXPECT_EQ(VisiblePage(*W), W->SummaryPage());
        } else {
            ASSERT_EQ(Watcher->Texts.size(), before + 1);
            EXPECT_EQ(Watcher->Last(), message);
            EXPECT_EQ(VisiblePage(*W), Page());
            if (row >= 0) {
                EXPECT_EQ(View()->currentIndex().row(), row);
            }
        }
        Click(VisiblePage(*W), "btnCancel");
        ASSERT_TRUE(W->IsClosed());
        W.reset();
    }
}

class ItemMapTwoSchemas : public ItemMap {
protected:
    std::vector<std::string> ExtraUsers() const override { return {"hr/hr"}; }
};

// A new destination schema pairs every row again and replaces the maps the
// user made by hand.
TEST_F(ItemMapTwoSchemas, ChangingTheSchemaRepairsAndReplacesHandMadeMaps) {
    LogOn();
    Sides->Exec("create table HR.\"products\" (ID NUMBER(10), TITLE VARCHAR2(60))");
    Sides->Exec("create table HR.KONTAKTY (ID NUMBER(10))");
    OpenAtItemMap({"customers", "products", "kontakty"});
    EXPECT_EQ(Pairs(), (std::map<std::string, std::string>{
                           {"customers", "CUSTOMERS"}, {"products", "PRODUCTS"}, {"kontakty", "To Be Created"}}));
    OnMapFields = [](TMapFieldsDlg& d) {
        TGridModel* m = d.FieldModel();
        for (int r = 1; r < m->rowCount(); ++r) m->setData(m->index(r, 0), Qt::Unchecked, Qt::CheckStateRole);
        d.accept();
    };
    ClickFields(RowOf("products"));
    const std::string handMade = FieldsMaps().Value("products");
    ASSERT_NE(handMade.find("|0;CODE;"), std::string::npos) << handMade;

    Click(Page(), "btnBack");
    Choose(W->DestPage()->findChild<QComboBox*>("cbbDestSchema"), "HR");
    PressEnter(W->DestPage());
    ASSERT_EQ(VisiblePage(*W), Page());
    EXPECT_EQ(Pairs(), (std::map<std::string, std::string>{
                           {"customers", "To Be Created"}, {"products", "products"}, {"kontakty", "KONTAKTY"}}));
    EXPECT_EQ(Grid()->Choices(cDest), (QStringList{"KONTAKTY", "products", "To Be Created"}));
    std::vector<std::string> shown;
    OnMapFields = [&](TMapFieldsDlg& d) {
        shown = DialogRows(d);
        d.reject();
    };
    ClickFields(RowOf("products"));
    const std::vector<std::string> expected = {"x;ID;ID",  "x;CODE;",    "x;TITLE;TITLE", "x;PRICE;",
                                               "x;STOCK;", "x;ADDED;",   "x;UPDATED;",    "x;COST;",
                                               "x;RATIO;", "x;DISCONT;", "x;DESCR;"};
    EXPECT_EQ(shown, expected);
    EXPECT_NE(FieldsMaps().Value("products"), handMade);
    EXPECT_EQ(FieldsMaps().Value("products").find("|0;"), std::string::npos);
}

// A session saved from the page loads back into the same grid and maps, and
// saves again byte for byte; the maps made on demand give the same file as
// maps made for every row at once.
TEST_F(ItemMap, ASavedSessionLoadsBackIntoTheSameGrid) {
    LogOn();
    const QStringList tables = {"customers", "products", "kontakty", "sales_2023"};
    auto walk = [&](bool everyMapAtOnce, const std::string& file) {
        OpenAtItemMap(tables);
        if (everyMapAtOnce) {
            ASSERT_TRUE(Controller().FieldsColumn().MakePendingMaps(true));
        }
        PickDest(RowOf("sales_2023"), "SALES");
        OnMapFields = [](TMapFieldsDlg& d) {
            TGridModel* m = d.FieldModel();
            m->setData(m->index(m->rowCount() - 1, 0), Qt::Unchecked, Qt::CheckStateRole);
            d.accept();
        };
        ClickFields(RowOf("customers"));
        SaveSession(file);
    };
    const std::string lazy = Sides->Dir.file("lazy.ula"), eager = Sides->Dir.file("eager.ula");
    walk(false, lazy);
    const auto pairs = Pairs();
    const std::string maps = Options().DestColumnOptions->FieldsMapsText();
    EXPECT_EQ(pairs, (std::map<std::string, std::string>{{"customers", "CUSTOMERS"},
                                                         {"products", "PRODUCTS"},
                                                         {"kontakty", "To Be Created"},
                                                         {"sales_2023", "SALES"}}));
    Click(VisiblePage(*W), "btnCancel");
    W.reset();
    walk(true, eager);
    Click(VisiblePage(*W), "btnCancel");
    W.reset();
    EXPECT_EQ(TWizardSidesFixture::ReadText(lazy), TWizardSidesFixture::ReadText(eager));

    W = NewConvertWizard("TableSetToTableSet", Sides->WizardSides());
    W->LoadSession(lazy);
    EXPECT_EQ(VisiblePage(*W), W->SummaryPage());
    EXPECT_EQ(Pairs(), pairs);
    for (int r = 0; r < Grid()->rowCount(); ++r) EXPECT_TRUE(Grid()->IsChecked(r)) << r;
    EXPECT_EQ(Options().DestColumnOptions->FieldsMapsText(), maps);
    const std::string again = Sides->Dir.file("again.ula");
    SaveSession(again);
    EXPECT_EQ(TWizardSidesFixture::ReadText(again), TWizardSidesFixture::ReadText(lazy));
}

// The whole wizard: tables mapped to existing ones and others to be created,
// run; the rows then name the created tables, and every target holds exactly
// the source rows.
TEST_F(ItemMap, TablesToTablesRunsEndToEnd) {
    LogOn();
    OpenAtItemMap({"customers", "products", "kontakty", "sales_2023"});
    EXPECT_EQ(Pairs(), (std::map<std::string, std::string>{{"customers", "CUSTOMERS"},
                                                           {"products", "PRODUCTS"},
                                                           {"kontakty", "To Be Created"},
                                                           {"sales_2023", "To Be Created"}}));
    Run();
    EXPECT_TRUE(W->LastRunSucceeded()) << TWizardSidesFixture::ReadText(Sides->Dir.file("run.log"));
    TGridModel* results = W->ConvertPage()->ResultModel();
    ASSERT_EQ(results->rowCount(), 4);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(results->Cell(r, 1), "Success") << results->Cell(r, 0).toStdString();
    // The created tables are in the rows and in the drop-down.
    const std::vector<std::string> tables = Sides->Rows("select table_name from user_tables order by 1");
    std::vector<std::string> pairs;
    for (const char* s : {"customers", "products", "kontakty", "sales_2023"}) {
        const std::string dest = Grid()->Cell(RowOf(s), cDest).toStdString();
        EXPECT_NE(dest, "To Be Created") << s;
        EXPECT_NE(std::find(tables.begin(), tables.end(), dest), tables.end()) << s << " -> " << dest;
        EXPECT_TRUE(Grid()->Choices(cDest).contains(QString::fromStdString(dest))) << dest;
        pairs.push_back(std::string(s) + ".dbf=" + dest);
    }
    ExpectSameValues(Sides->Folder.path().string(), pairs);
    // Run again from the summary: the created tables are existing ones now.
    Click(W->ConvertPage(), "btnBack");
    Click(W->SummaryPage(), "btnBack");
    ASSERT_EQ(VisiblePage(*W), Page());
    Run();
    EXPECT_TRUE(W->LastRunSucceeded());
    ExpectSameValues(Sides->Folder.path().string(), pairs);
}

// A folder of many tables goes through the same grid: each table pairs with
// its own target. BM_ITEMMAP_TABLES=2000 makes it the big folder and prints
// what the page's set-up, its check and the saving cost.
TEST_F(ItemMap, ManyTablesPairAndMap) {
    const char* env = std::getenv("BM_ITEMMAP_TABLES");
    const int count = env ? std::atoi(env) : 120;
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char n[16];
        std::snprintf(n, sizeof n, "t%04d", i);
        names.push_back(n);
    }
    bmtest::TempDir folder;
    WriteSmallTables(folder.path(), names, 2);
    LogOn(folder.path().string());
    // Every third table exists on the target, in upper case.
    for (int i = 0; i < count; i += 3)
        Sides->Exec("create table T" + names[i].substr(1) + " (ID NUMBER(6), NAME VARCHAR2(20))");
    QElapsedTimer t;
    t.start();
    OpenAtItemMap();
    const qint64 setUp = t.elapsed();
    ASSERT_EQ(Grid()->rowCount(), count);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(Grid()->Cell(RowOf(QString::fromStdString(names[i])), cDest).toStdString(),
                  i % 3 == 0 ? "T" + names[i].substr(1) : "To Be Created")
            << names[i];
    t.restart();
    ASSERT_TRUE(Controller().Validate()) << Watcher->Last();
    const qint64 check = t.elapsed();
    for (int i = 0; i < count; i += 3)
        EXPECT_EQ(FieldsMaps().Value(names[i]), "-1;ID;ID;;0|-1;NAME;NAME;;0") << names[i];
    t.restart();
    SaveSession(Sides->Dir.file("many.ula"));
    const qint64 save = t.elapsed();
    if (env)
        std::printf("%d tables (%d existing): source and destination pages to the item map page %lld ms, "
                    "check of the page %lld ms, saving %lld ms\n",
                    count, (count + 2) / 3, static_cast<long long>(setUp), static_cast<long long>(check),
                    static_cast<long long>(save));
}

}  // namespace
