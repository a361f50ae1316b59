// The SQL window on the real widgets against a copy of the sample DBF folder
// and the Oracle test server: queries on both sides fill the grid and fetch
// more as the grid scrolls, DML reports its affected rows (and stays done on
// Oracle), a failing statement stops its script with the database's message
// in red, DEFINE and && substitution and the "Set Value" question, the copy
// modes, the text viewer for memo and CLOB cells, the progress of long
// scripts, running a selection, files and the recent list, and the main
// window's SQL actions. The substitution rules themselves are checked on
// TDefinedValuesParser alone.
#include "UiTestSupport.h"
#include "WizardTestSupport.h"

#include "platform/URegistry.h"
#include "support/OracleTestDb.h"
#include "ui/UDefinedValuesParser.h"
#include "ui/UMainForm.h"
#include "ui/UPanDBGrid.h"
#include "ui/USqlForm.h"
#include "ui/USqlHighlighter.h"
#include "ui/USqlMruList.h"
#include "ui/USqlResultModel.h"
#include "ui/UTextViewerForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>

using namespace uitest;

namespace {

// Answers no name that Prepare asks for, so an undefined macro is replaced by nothing, as the &&Y
// case below expects.
std::optional<std::string> NoAnswer(const std::string&) { return std::nullopt; }

// Each DEFINE line disappears from the output but its line break stays, which is why the expected
// texts start with one "\n" per DEFINE line; names match regardless of case, and a later DEFINE of
// the same name wins.
TEST(DefinedValuesParser, DefinitionsAndSubstitution) {
    struct TCase {
        const char* Text;
        const char* Expected;
    } const cases[] = {
        {"DEFINE X = 5\nselect * from t where id = &&X", "\nselect * from t where id = 5"},
        {"define x=5\nselect &&X, &&x from t", "\nselect 5, 5 from t"},
        {"DEFINE A=1 B = \"two words\"\nselect '&&B' from t where a = &&A", "\nselect 'two words' from t where a = 1"},
        {"DEFINE X=1\nDEFINE X=2\nselect &&X", "\n\nselect 2"},
        // Names end where name characters end: "||" is concatenation.
        {"DEFINE X=ab\nselect &&X||'c' from t", "\nselect ab||'c' from t"},
        // DEFINE inside a text or a word is no definition.
        {"update t set s = 'DEFINE X=1' where n = 'UNDEFINED'", "update t set s = 'DEFINE X=1' where n = 'UNDEFINED'"},
        // Undefined names are left for the macro question (none here).
        {"DEFINE X=1\nselect &&Y from t", "\nselect  from t"},
        // Macros inside quotes and comments are not asked for.
        {"select 'AT&T', \"A&B\" from t -- &c\n/* &d */", "select 'AT&T', \"A&B\" from t -- &c\n/* &d */"},
    };
    // A fresh parser per case keeps one case's definitions out of the next one.
    for (const TCase& c : cases) {
        TDefinedValuesParser p;
        EXPECT_EQ(p.Prepare(c.Text, NoAnswer), c.Expected) << c.Text;
    }
}

// The callback gives 1 for a, 2 for b and 3 for anything else, so b2 gets 3; &A reuses a's answer
// without asking again, and the quoted '&a' is neither asked for nor replaced.
TEST(DefinedValuesParser, MacrosAreAskedOncePerNameInOrder) {
    TDefinedValuesParser p;
    std::vector<std::string> asked;
    const std::string out =
        p.Prepare("select &a, &&b, &A from t where x = '&a' and y = &b2", [&](const std::string& name) {
            asked.push_back(name);
            return std::optional<std::string>(name == "a" ? "1" : name == "b" ? "2" : "3");
        });
    // Exactly three questions: A is the same name as a, and b2 is a name of its own rather than b
    // followed by 2.
    EXPECT_EQ(asked, (std::vector<std::string>{"a", "b", "b2"}));
    EXPECT_EQ(out, "select 1, 2, 1 from t where x = '&a' and y = 3");
}

// One keyword list covers words that belong to only one of the two dialects, and the lookup
// ignores case, as "SELECT" and "merge" both show.
TEST(SqlHighlighter, KnowsTheKeywordsOfBothDialects) {
    for (const char* k : {"SELECT", "merge", "pragma", "pack", "zap", "varchar2", "rownum", "limit", "sysdate"})
        EXPECT_TRUE(TSqlHighlighter::IsKeyword(k)) << k;
    for (const char* w : {"customers", "amount", "x"}) EXPECT_FALSE(TSqlHighlighter::IsKeyword(w)) << w;
}

// Returns the process's resident size in kB from the VmRSS line; std::stol skips the blanks after
// the six-character prefix and stops at " kB". Gives 0 when the file or the line is absent, so the
// printed numbers mean nothing off Linux.
long ResidentKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// A big DBF table opens with its first block of rows, and the rows held grow
// only with scrolling. BM_SQL_WINDOW_ROWS sets the table's size (20000 by
// default); the resident sizes are printed for a manual measurement.
TEST(SqlWindowBigTable, OpensWithItsFirstRowsAndGrowsWithScrolling) {
    const char* env = std::getenv("BM_SQL_WINDOW_ROWS");
    // A value that is not a number makes std::atoi return 0.
    const int rows = env ? std::atoi(env) : 20000;
    bmtest::TempDir dir;
    // The query below reads the table named big from this folder.
    WriteBigTable(dir.path(), rows);
    TSides sides;
    ASSERT_TRUE(sides.Source.Logon->LogonFromParams({"dbf_database=" + dir.path().string()}));
    TSqlForm w;
    w.SetDatabase(sides.Source);
    w.resize(900, 600);
    w.show();
    // Measured after the window is shown but before any query, so the later readings show what
    // opening and scrolling add.
    const long before = ResidentKb();
    w.Editor()->setPlainText("select * from big");
    QElapsedTimer run;
    run.start();
    // The elapsed time covers the whole run, including the record count that the status line
    // already shows before the later rows are fetched.
    w.RunSql();
    const qint64 runMs = run.elapsed();
    ASSERT_TRUE(w.IsGridShown()) << w.InfoText().toStdString();
    const long opened = ResidentKb();
    // Opening holds just the first block, whatever the table's size.
    EXPECT_EQ(w.Result()->rowCount(), TSqlResultModel::FetchBlock);
    EXPECT_TRUE(w.StatusText().startsWith(QString::number(rows) + " record(s)")) << w.StatusText().toStdString();
    QScrollBar* bar = w.Grid()->verticalScrollBar();
    // Each jump to the bottom plus processEvents lets the view ask the model for one more block,
    // so ten jumps end at eleven blocks; the printed "1100 rows" matches a block of 100.
    for (int i = 0; i < 10; ++i) {
        bar->setValue(bar->maximum());
        QApplication::processEvents();
    }
    EXPECT_EQ(w.Result()->rowCount(), 11 * TSqlResultModel::FetchBlock);
    const long scrolled = ResidentKb();
    std::cout << "rows " << rows << ": resident kB before " << before << ", opened " << opened << ", after 1100 rows "
              << scrolled << ", status \"" << w.StatusText().toStdString() << "\", run with the count " << runMs
              << " ms\n";
}

// Each test gets the DBF folder with a 5000-row big table and an Oracle table T holding IDs 1 to
// 250 named "Row n" with NOTE left null; the forms it creates are owned by Windows until TearDown.
class SqlWindow : public ::testing::Test {
protected:
    void SetUp() override {
        BM_REQUIRE_ORACLE_TEST_SERVER();
        Sides = std::make_unique<TWizardSidesFixture>();
        WriteBigTable(Sides->Folder.path(), 5000);
        Sides->LogOn();
        // NOTE stays empty here; the memo test fills it for one row.
        Sides->Exec("create table T (ID NUMBER(10), NAME VARCHAR2(30), NOTE CLOB)");
        for (int i = 1; i <= 250; ++i)
            Sides->Exec("insert into T (ID, NAME) values (" + std::to_string(i) + ", 'Row " + std::to_string(i) + "')");
        // The 250 inserts are committed on the target connection before any window runs a
        // statement.
        Sides->Sides.Dest.GetConnection()->Commit();
    }
    void TearDown() override {
        // Forms go first, so no window outlives the sides it was given through SetDatabase.
        Windows.clear();
        Sides.reset();
    }

    // Binds the new form to the DBF side when source is true and to Oracle otherwise, and waits
    // until it is active so key clicks reach it. The returned pointer stays valid until TearDown.
    TSqlForm* Window(bool source) {
        auto form = std::make_unique<TSqlForm>();
        form->SetDatabase(source ? Sides->Sides.Source : Sides->Sides.Dest);
        form->resize(900, 600);
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        Windows.push_back(std::move(form));
        return Windows.back().get();
    }

    // Types the text into the editor and presses the key (F8 or F5).
    static void Run(TSqlForm* w, const QString& sql, Qt::Key key = Qt::Key_F8) {
        w->Editor()->clear();
        w->Editor()->setPlainText(sql);
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        w->Editor()->setFocus();
        QTest::keyClick(w->Editor(), key);
        EXPECT_FALSE(w->Running());
    }

    // Reads the model's FullText for the cell rather than what the view displays.
    static QString Cell(TSqlForm* w, int row, int column) { return w->Result()->FullText(row, column); }

    // The colour of the first line of the message panel that holds the text.
    static QColor ColourOf(TSqlForm* w, const QString& text) {
        for (QTextBlock b = w->Info()->document()->begin(); b.isValid(); b = b.next())
            if (b.text().contains(text)) return b.begin().fragment().charFormat().foreground().color();
        return {};
    }

    std::unique_ptr<TWizardSidesFixture> Sides;
    std::vector<std::unique_ptr<TSqlForm>> Windows;
};

// Row one joins every column with '|': big has an ID, a name and a date, while the Oracle query
// selects two columns.
TEST_F(SqlWindow, QueriesOnBothSidesFillTheGridAndFetchMoreAsItScrolls) {
    struct TCase {
        bool Source;
        const char* Sql;
        int Total;
        const char* FirstRow;
    } const cases[] = {{true, "select * from big", 5000, "1|Name 1|1950-01-01"},
                       {false, "select ID, NAME from T order by ID", 250, "1|Row 1"}};
    for (const TCase& c : cases) {
        TSqlForm* w = Window(c.Source);
        Run(w, c.Sql);
        ASSERT_TRUE(w->IsGridShown()) << w->InfoText().toStdString();
        TSqlResultModel* m = w->Result();
        EXPECT_EQ(m->rowCount(), TSqlResultModel::FetchBlock) << c.Sql;
        QStringList first;
        for (int col = 0; col < m->columnCount(); ++col) first << Cell(w, 0, col);
        EXPECT_EQ(first.join('|').toStdString(), c.FirstRow);
        // Row headers count from 1, not from the model's 0.
        EXPECT_EQ(m->headerData(0, Qt::Vertical, Qt::DisplayRole).toInt(), 1);
        // The total is in the status line even though only the first block has been fetched.
        EXPECT_TRUE(w->StatusText().startsWith(QString::number(c.Total) + " record(s)  "))
            << w->StatusText().toStdString();
        EXPECT_TRUE(w->StatusText().endsWith(" second(s)")) << w->StatusText().toStdString();

        // Scrolling to the bottom reads the next block, and no more.
        QScrollBar* bar = w->Grid()->verticalScrollBar();
        // A single jump to the bottom must fetch exactly one further block.
        bar->setValue(bar->maximum());
        QApplication::processEvents();
        EXPECT_EQ(m->rowCount(), 2 * TSqlResultModel::FetchBlock) << c.Sql;
        // Ctrl+End goes on to the last record.
        w->Grid()->setFocus();
        // Each Ctrl+End may fetch more rows; the loop ends when the model has nothing left, and
        // the cap of 100 presses keeps a model that never stops from hanging the test.
        for (int i = 0; i < 100 && m->canFetchMore({}); ++i) {
            QTest::keyClick(w->Grid(), Qt::Key_End, Qt::ControlModifier);
            QApplication::processEvents();
        }
        EXPECT_EQ(m->rowCount(), c.Total);
        // The last row header equals the total, so numbering runs on across blocks.
        EXPECT_EQ(m->headerData(c.Total - 1, Qt::Vertical, Qt::DisplayRole).toInt(), c.Total);
        EXPECT_EQ(Cell(w, c.Total - 1, 0).toStdString(), std::to_string(c.Total));
    }
}

// Counts add up over a script: deleting IDs 4991 to 5000 is 10 rows and the update of ID 1 one
// more, giving 11; a create table reports 0. The info panel holds just the count line and a timing
// line.
TEST_F(SqlWindow, DmlReportsItsAffectedRowsAndOracleKeepsTheChange) {
    struct TCase {
        bool Source;
        const char* Sql;
        const char* Affected;
    } const cases[] = {
        {true, "update big set NAME = 'changed' where ID <= 7", "7 Affected"},
        {false, "update T set NAME = 'changed' where ID <= 12", "12 Affected"},
        {true, "delete from big where ID > 4990;\nupdate big set NAME = 'x' where ID = 1;", "11 Affected"},
        {false, "create table U (A NUMBER(3))", "0 Affected"}};
    for (const TCase& c : cases) {
        TSqlForm* w = Window(c.Source);
        Run(w, c.Sql, Qt::Key_F5);
        EXPECT_FALSE(w->IsGridShown());
        const QStringList lines = w->InfoText().split('\n');
        ASSERT_EQ(lines.size(), 2) << w->InfoText().toStdString();
        EXPECT_EQ(lines[0].toStdString(), c.Affected);
        EXPECT_TRUE(lines[1].endsWith(" seconds. ")) << lines[1].toStdString();
    }
    // Another session sees the change: the window committed it.
    TUniConnection other;
    bmtest::OpenOracle(other, *Sides->Server);
    EXPECT_EQ(bmtest::QueryRows(other, "select count(*) from T where NAME = 'changed'"),
              std::vector<std::string>{"12"});
    // A text that starts with blanks and SELECT opens as a query.
    TSqlForm* w = Window(true);
    Run(w, "   \n  SELECT NAME from big where ID = 3");
    ASSERT_TRUE(w->IsGridShown());
    EXPECT_EQ(Cell(w, 0, 0), "changed");
}

TEST_F(SqlWindow, AFailingStatementStopsTheScriptAndShowsTheMessageInRed) {
    {
        // The first insert ran and reported one row, the second failed with ORA-00942, and the
        // third never ran, so 1001 is the only ID above 1000.
        TSqlForm* w = Window(false);
        Run(w, "insert into T (ID) values (1001);\ninsert into NO_SUCH_TABLE values (2);\n"
               "insert into T (ID) values (1003);");
        EXPECT_FALSE(w->IsGridShown());
        const QString info = w->InfoText();
        EXPECT_TRUE(info.contains("ORA-00942")) << info.toStdString();
        EXPECT_EQ(ColourOf(w, "ORA-00942"), QColor(Qt::red));
        EXPECT_TRUE(info.contains("1 Affected")) << info.toStdString();
        EXPECT_EQ(Sides->Rows("select ID from T where ID > 1000"), std::vector<std::string>{"1001"});
    }
    {
        // On the DBF side the first update runs and the failing query stops the script, so ID 3
        // keeps "Name 3".
        TSqlForm* w = Window(true);
        Run(w, "update big set NAME = 'first' where ID = 1;\nselect * from no_such_table;\n"
               "update big set NAME = 'third' where ID = 3;");
        EXPECT_TRUE(w->InfoText().contains("no_such_table")) << w->InfoText().toStdString();
        EXPECT_EQ(ColourOf(w, "no_such_table"), QColor(Qt::red));
        // The connection still works and the third statement never ran.
        Run(w, "select NAME from big where ID in (1, 3) order by ID");
        ASSERT_TRUE(w->IsGridShown()) << w->InfoText().toStdString();
        EXPECT_EQ(Cell(w, 0, 0), "first");
        EXPECT_EQ(Cell(w, 1, 0), "Name 3");
    }
    // A query that cannot open shows its message, not the grid.
    TSqlForm* w = Window(false);
    Run(w, "select * from NO_SUCH_TABLE");
    EXPECT_FALSE(w->IsGridShown());
    EXPECT_EQ(ColourOf(w, "ORA-00942"), QColor(Qt::red));
    // The progress text is replaced by the error, not left above it.
    EXPECT_FALSE(w->InfoText().contains("Executing..."));
}

// The substitution is applied to what runs, while the editor text keeps its DEFINE line.
TEST_F(SqlWindow, DefineAndSetValueSubstitute) {
    TSqlForm* w = Window(true);
    Run(w, "DEFINE X = 5\nselect ID, NAME from big where ID = &&X");
    ASSERT_TRUE(w->IsGridShown()) << w->InfoText().toStdString();
    EXPECT_EQ(w->Result()->rowCount(), 1);
    EXPECT_EQ(Cell(w, 0, 0), "5");
    // The editor keeps the DEFINE line.
    EXPECT_TRUE(w->Editor()->toPlainText().startsWith("DEFINE X = 5"));

    // Held by pointer so it can be destroyed before the cancelling watcher below is created.
    auto watcher = std::make_unique<TModalWatcher>();
    QString title, label;
    // Only an input dialog is answered here; the value is inserted as typed, which is why it
    // carries its own quotes.
    watcher->Handler = [&](QWidget* d) {
        auto* box = qobject_cast<QInputDialog*>(d);
        if (!box) return false;
        title = box->windowTitle();
        label = box->labelText();
        box->setTextValue("'Name 7'");
        box->accept();
        return true;
    };
    TSqlForm* o = Window(false);
    // With &who set to 'Name 7' no row of T matches by name, since T's names are "Row n", so ID 7
    // is the single row.
    Run(o, "select ID from T where ID = 7 or NAME = &who");
    EXPECT_EQ(title, "Set Value");
    EXPECT_EQ(label, "Enter value for \"who\"");
    ASSERT_TRUE(o->IsGridShown()) << o->InfoText().toStdString();
    EXPECT_EQ(Cell(o, 0, 0), "7");
    watcher.reset();
    // Cancelling gives an empty value.
    TModalWatcher canceller;
    Run(o, "select ID &more from T where ID = 3");
    EXPECT_EQ(canceller.Names, std::vector<std::string>{"dlgSetValue"});
    ASSERT_TRUE(o->IsGridShown()) << o->InfoText().toStdString();
    EXPECT_EQ(Cell(o, 0, 0), "3");
}

TEST_F(SqlWindow, CopyModes) {
    TSqlForm* w = Window(true);
    Run(w, "select ID, NAME from big where ID <= 3 order by ID");
    ASSERT_TRUE(w->IsGridShown());
    TPanDBGrid* g = w->Grid();
    QClipboard* clip = QApplication::clipboard();
    // The clipboard is reset to "untouched" before each Ctrl+C, so a copy that writes nothing can
    // be told apart from one that writes.
    auto copy = [&] {
        clip->setText("untouched");
        QTest::keyClick(g, Qt::Key_C, Qt::ControlModifier);
        return clip->text().toStdString();
    };
    QHeaderView* top = g->horizontalHeader();
    // Clicks the middle of header section 1, five pixels from the top of the header.
    QTest::mouseClick(top->viewport(), Qt::LeftButton, {},
                      QPoint(top->sectionViewportPosition(1) + top->sectionSize(1) / 2, 5));
    EXPECT_EQ(g->SelectMode(), TPanDBGrid::smColumn);
    EXPECT_EQ(w->Result()->MarkedColumns(), std::set<int>{1});
    // Column mode copies the header and then every value, each line ending in "\r\n".
    EXPECT_EQ(copy(), "NAME\r\nName 1\r\nName 2\r\nName 3\r\n");

    QHeaderView* left = g->verticalHeader();
    QTest::mouseClick(left->viewport(), Qt::LeftButton, {},
                      QPoint(5, left->sectionViewportPosition(1) + left->sectionSize(1) / 2));
    EXPECT_EQ(g->SelectMode(), TPanDBGrid::smRow);
    // Row mode copies the tab-separated values of that row with no header and no trailing line
    // break.
    EXPECT_EQ(copy(), "2\tName 2");

    // Row 2, column 1 holds "Name 3".
    const QRect cell = g->visualRect(w->Result()->index(2, 1));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(g->SelectMode(), TPanDBGrid::smCell);
    EXPECT_TRUE(w->Result()->MarkedColumns().empty());
    EXPECT_EQ(copy(), "Name 3");

    // The grid's only button child is taken as the corner button that selects everything.
    auto* corner = g->findChild<QAbstractButton*>();
    ASSERT_NE(corner, nullptr);
    QTest::mouseClick(corner, Qt::LeftButton);
    EXPECT_EQ(g->SelectMode(), TPanDBGrid::smAll);
    EXPECT_EQ(w->Result()->MarkedColumns(), (std::set<int>{0, 1}));
    // All mode copies the header row and then every row, tab-separated, each ending in "\r\n".
    EXPECT_EQ(copy(), "ID\tNAME\r\n1\tName 1\r\n2\tName 2\r\n3\tName 3\r\n");
    EXPECT_FALSE(g->PasteAction()->isEnabled());

    // A column of a long result is read to its end; the current record stays.
    Run(w, "select ID from big");
    g->setCurrentIndex(w->Result()->index(4, 0));
    QTest::mouseClick(top->viewport(), Qt::LeftButton, {},
                      QPoint(top->sectionViewportPosition(0) + top->sectionSize(0) / 2, 5));
    const QString column = QString::fromStdString(copy());
    EXPECT_EQ(column.count("\r\n"), 5001);
    EXPECT_TRUE(column.endsWith("4999\r\n5000\r\n"));

    // Nothing is copied from an empty result.
    Run(w, "select ID from big where ID < 0");
    ASSERT_TRUE(w->IsGridShown());
    QTest::mouseClick(corner, Qt::LeftButton);
    EXPECT_EQ(copy(), "untouched");
}

TEST_F(SqlWindow, MemoAndClobCellsOpenTheTextViewer) {
    // Row 2 gets a 3000-character CLOB so the viewer can be checked to show the whole value.
    Sides->Exec("update T set NOTE = '" + std::string(3000, 'x') + "' where ID = 2");
    Sides->Sides.Dest.GetConnection()->Commit();
    struct TCase {
        bool Source;
        const char* Sql;
        int Row;
        const char* Contains;
        int Length;
    } const cases[] = {{true, "select cust_id, notes from customers order by cust_id", 0, "Client n° 1", -1},
                       {false, "select ID, NOTE from T where ID <= 2 order by ID", 1, "xxxx", 3000}};
    for (const TCase& c : cases) {
        TSqlForm* w = Window(c.Source);
        Run(w, c.Sql);
        ASSERT_TRUE(w->IsGridShown()) << w->InfoText().toStdString();
        EXPECT_TRUE(w->Result()->IsTextBlob(1)) << c.Sql;
        const QRect cell = w->Grid()->visualRect(w->Result()->index(c.Row, 1));
        QTest::mouseClick(w->Grid()->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_TRUE(w->TextViewer()->isVisible()) << c.Sql;
        EXPECT_EQ(w->TextViewer()->windowTitle(), "Text");
        EXPECT_TRUE(w->TextViewer()->Text().contains(QString::fromUtf8(c.Contains))) << c.Sql;
        if (c.Length >= 0) {
            EXPECT_EQ(w->TextViewer()->Text().size(), c.Length);
        }
        // Hidden so the next case proves its own click opened the viewer.
        w->TextViewer()->hide();
    }
}

// RAW and BLOB values show as uppercase hex, both in the cell's full text, in the displayed data
// and in the text viewer.
TEST_F(SqlWindow, BinaryValuesShowTheirBytesInHexadecimal) {
    Sides->Exec("create table B (R RAW(8), L BLOB)");
    Sides->Exec("insert into B values (hextoraw('CAFE01'), hextoraw('00FF10'))");
    TSqlForm* w = Window(false);
    Run(w, "select R, L from B");
    ASSERT_TRUE(w->IsGridShown()) << w->InfoText().toStdString();
    EXPECT_TRUE(w->Result()->IsBinary(0));
    EXPECT_TRUE(w->Result()->IsBinary(1));
    EXPECT_EQ(Cell(w, 0, 0), "CAFE01");
    EXPECT_EQ(w->Result()->index(0, 1).data().toString(), "00FF10");
    const QRect cell = w->Grid()->visualRect(w->Result()->index(0, 1));
    QTest::mouseClick(w->Grid()->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(w->TextViewer()->isVisible());
    EXPECT_EQ(w->TextViewer()->Text(), "00FF10");
}

TEST_F(SqlWindow, LongScriptsShowTheirProgressEveryThousandRows) {
    TSqlForm* w = Window(true);
    std::string script;
    // Each of the 2500 updates hits one row, so the final count is 2500.
    for (int i = 0; i < 2500; ++i) script += "update big set NAME = 'n" + std::to_string(i) + "' where ID = 10;\n";
    QStringList seen;
    // Records the panel's first line on every change, once per distinct text, catching only the
    // progress lines.
    QObject::connect(w->Info(), &QTextEdit::textChanged, [&] {
        const QString first = w->Info()->document()->firstBlock().text();
        if (first.startsWith("Executing... ") && (seen.isEmpty() || seen.back() != first)) seen << first;
    });
    Run(w, QString::fromStdString(script));
    // Progress appears at 1000 and 2000 and not at 2500, where the final count takes its place.
    EXPECT_EQ(seen, (QStringList{"Executing... 1000 Affected", "Executing... 2000 Affected"}));
    EXPECT_TRUE(w->InfoText().startsWith("2500 Affected\n")) << w->InfoText().toStdString();
}

TEST_F(SqlWindow, ASelectionRunsAlone) {
    TSqlForm* w = Window(true);
    w->Editor()->setPlainText("update big set NAME = 'a' where ID = 1;\nselect NAME from big where ID = 2;\n"
                              "update big set NAME = 'c' where ID = 3;");
    // Selects the second line only, the select statement, from its start to its end.
    QTextCursor c = w->Editor()->textCursor();
    c.movePosition(QTextCursor::Start);
    c.movePosition(QTextCursor::Down);
    c.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
    w->Editor()->setTextCursor(c);
    w->Editor()->setFocus();
    QTest::keyClick(w->Editor(), Qt::Key_F8);
    ASSERT_TRUE(w->IsGridShown()) << w->InfoText().toStdString();
    EXPECT_EQ(w->Result()->rowCount(), 1);
    EXPECT_EQ(Cell(w, 0, 0), "Name 2");
    Run(w, "select NAME from big where ID in (1, 3) order by ID");
    EXPECT_EQ(Cell(w, 0, 0), "Name 1");
    EXPECT_EQ(Cell(w, 1, 0), "Name 3");
}

TEST_F(SqlWindow, ToolsOfTheEditor) {
    TSqlForm* w = Window(true);
    // Brackets are removed from the select text but kept in the update text.
    w->SetSqlText("select * from [big]");
    EXPECT_EQ(w->Editor()->toPlainText(), "select * from big");
    w->SetSqlText("update [x] set a = 1");
    EXPECT_EQ(w->Editor()->toPlainText(), "update [x] set a = 1");
    EXPECT_EQ(w->Editor()->lineWrapMode(), QPlainTextEdit::NoWrap);
    QTest::mouseClick(w->findChild<QToolButton*>("btnWrap"), Qt::LeftButton);
    EXPECT_EQ(w->Editor()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // The break button stays disabled while nothing is running.
    EXPECT_FALSE(w->findChild<QToolButton*>("tbBreak")->isEnabled());
    QTest::mouseClick(w->findChild<QToolButton*>("tbClear"), Qt::LeftButton);
    EXPECT_TRUE(w->Editor()->toPlainText().isEmpty());
}

// Closing at the first progress line is refused and the window stays; it hides by itself within
// five seconds of the script's end.
TEST_F(SqlWindow, ClosingDuringAScriptWaitsForItsEnd) {
    TSqlForm* w = Window(true);
    std::string script;
    for (int i = 0; i < 2500; ++i) script += "update big set NAME = 'c" + std::to_string(i) + "' where ID = 11;\n";
    bool asked = false;
    QObject::connect(w->Info(), &QTextEdit::textChanged, [&] {
        if (!asked && w->Info()->document()->firstBlock().text() == "Executing... 1000 Affected") {
            asked = true;
            EXPECT_FALSE(w->close());
            EXPECT_TRUE(w->isVisible());
        }
    });
    Run(w, QString::fromStdString(script));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(w->InfoText().startsWith("2500 Affected\n")) << w->InfoText().toStdString();
    EXPECT_TRUE(WaitFor([&] { return !w->isVisible(); }, 5000));
}

TEST_F(SqlWindow, FilesAndTheRecentList) {
    // The recent list is cleared so the one entry checked later is this test's file.
    TSqlMruList().Clear();
    TSqlForm* w = Window(true);
    TModalWatcher watcher;
    // Saving an empty editor asks nothing and writes nothing.
    w->Action("actSave")->trigger();
    EXPECT_TRUE(watcher.Names.empty());

    const std::string file = Sides->Dir.file("my query.sql");
    // Accepts only file dialogs, typing the name into their fileNameEdit line edit.
    watcher.Handler = [&](QWidget* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        if (!dialog) return false;
        // Typed as a user types it; selectFile would wait on the dialog's
        // folder listing, which the watcher does not see through.
        const QFileInfo info(QString::fromStdString(file));
        dialog->setDirectory(info.absolutePath());
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!name) return false;
        name->setText(info.fileName());
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        return true;
    };
    w->Editor()->setPlainText("select 'é' from big -- ünïcode");
    w->Action("actSave")->trigger();
    // The saved text, with its non-ASCII characters, reads back unchanged and the file heads the
    // recent list.
    EXPECT_EQ(watcher.Last(), "Sql File \"" + file + "\" Saved");
    EXPECT_EQ(TWizardSidesFixture::ReadText(file), "select 'é' from big -- ünïcode");
    EXPECT_EQ(TSqlMruList().Items(), std::vector<std::string>{file});

    TSqlForm* o = Window(false);
    // The watcher's handler is still set, so the load dialog is answered with the file just saved.
    o->Action("actLoad")->trigger();
    EXPECT_EQ(o->Editor()->toPlainText(), "select 'é' from big -- ünïcode");

    // A file with a UTF-16 byte-order mark, and the recent list's menu.
    const std::string utf16 = Sides->Dir.file("utf16.sql");
    {
        // Writes an FF FE byte-order mark, then each ASCII character followed by a zero byte,
        // UTF-16 little-endian.
        std::ofstream out(utf16, std::ios::binary);
        out << std::string("\xFF\xFE", 2);
        for (char ch : std::string("select 1 from dual")) out << ch << '\0';
    }
    EXPECT_TRUE(o->LoadSqlFile(QString::fromStdString(utf16)));
    EXPECT_EQ(o->Editor()->toPlainText(), "select 1 from dual");
    QString opened;
    // The hook receives the path of the chosen recent entry instead of opening it.
    o->OnOpenRecentFile = [&](const QString& f) { opened = f; };
    auto* button = o->findChild<QToolButton*>("tbLoad");
    // The menu is filled when it is about to show, here with the single saved file.
    emit button->menu()->aboutToShow();
    ASSERT_EQ(button->menu()->actions().size(), 1);
    button->menu()->actions().first()->trigger();
    EXPECT_EQ(opened.toStdString(), file);
}

TEST_F(SqlWindow, TheMainWindowOpensSqlWindowsAsTabs) {
    TMainFormContext context;
    context.Source = Sides->Sides.Source;
    context.Dest = Sides->Sides.Dest;
    // No logon runs on show, so the query actions are enabled by hand before being triggered.
    context.LogonOnFirstShow = false;
    TMainForm form(context);
    form.show();
    form.Action("actQuerySource")->setEnabled(true);
    form.Action("actQuerySource")->trigger();
    form.Action("actQueryTarget")->setEnabled(true);
    form.Action("actQueryTarget")->trigger();
    const auto windows = form.ChildArea()->subWindowList();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0]->windowTitle(), "Source DBF: Query");
    EXPECT_EQ(windows[1]->windowTitle(), "Target Oracle: Query");

    // false picks the target side; the window is titled with the SQL text and runs it at once,
    // giving IDs 1 to 3.
    TSqlForm* sql = form.RunSqlText(false, "select ID from T where ID < 4 order by ID");
    EXPECT_EQ(form.ChildArea()->activeSubWindow()->windowTitle(),
              "Target Oracle: select ID from T where ID < 4 order by ID");
    ASSERT_TRUE(sql->IsGridShown());
    EXPECT_EQ(sql->Result()->rowCount(), 3);

    const std::string file = Sides->Dir.file("q.sql");
    std::ofstream(file) << "select count(*) from big";
    // A recent file opens on the DBF side, titled with the file name and holding its text.
    form.OpenRecentSqlFile(QString::fromStdString(file));
    EXPECT_EQ(form.ChildArea()->activeSubWindow()->windowTitle(), "q.sql");
    auto* recent = dynamic_cast<TSqlForm*>(form.ChildArea()->activeSubWindow()->widget());
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->Side().Kind, "DBF");
    EXPECT_EQ(recent->Editor()->toPlainText(), "select count(*) from big");

    // Logging off closes every SQL tab within five seconds.
    form.Logoff();
    EXPECT_TRUE(WaitFor([&] { return form.ChildArea()->subWindowList().isEmpty(); }, 5000));
}

}  // namespace
