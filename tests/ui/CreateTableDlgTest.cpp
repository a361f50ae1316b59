// The create-table dialog on the real widgets, driven with keys and the
// mouse: the columns each kind shows and the types it offers; tables created
// with keys, defaults and indexes on Oracle (the test server) and in a DBF
// folder, read back through the catalogue and, for DBF, from the files by
// python3-dbfread and the index readers; every refusal of ValidateTable with
// its message and focus; the editing rule, insert and delete; the view-only
// structure of an existing table and its SQL; Drop Table with Cancel, OK and
// a refusal by the server; and the destination page's new table, end to end
// through a run of the wizard.
#include "UiTestSupport.h"
#include "WizardTestSupport.h"

#include "core/UDebugLog.h"
#include "dal/UUniConnection.h"
#include "db/UDBDictionary.h"
#include "db/UDBLogon.h"
#include "db/UTableCreator.h"
#include "dbf/UDBFIndexFile.h"
#include "dbf/UDBFTableFactory.h"
#include "support/OracleTestDb.h"
#include "support/OracleTestServer.h"
#include "support/TestSupport.h"
#include "db/UUniSqlExecutor.h"
#include "ui/UConvertDlg.h"
#include "ui/UCreateTableCommand.h"
#include "ui/UCreateTableDlg.h"
#include "ui/UTableCreateHelper.h"
#include "ui/USummaryDlg.h"
#include "ui/UDBObjectView.h"
#include "ui/UMainForm.h"
#include "ui/USetTableDlg.h"
#include "ui/USqlMessageForm.h"
#include "ui/UWizardDlg.h"
#include "platform/UText.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

using namespace uitest;

namespace {

std::string Str(const QString& s) { return s.toStdString(); }

// The text of the SQL editor as the creator wrote it (CR LF line ends).
std::string EditorText(const QPlainTextEdit* e) {
    std::string text = Str(e->toPlainText());
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\r\n";
        else out += c;
    }
    return out;
}

// The open cell editor of a grid: a line edit or a combo box on its viewport.
QWidget* CellEditor(QTableView* grid) {
    for (QObject* o : grid->viewport()->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w->isVisible() && (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))) return w;
    }
    return nullptr;
}

// Opens the editor of a cell with F2, types the text and ends with Return.
void EditCell(QTableView* grid, int row, int column, const QString& text) {
    const QModelIndex at = grid->model()->index(row, column);
    grid->setFocus();
    grid->setCurrentIndex(at);
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget* editor = CellEditor(grid);
    ASSERT_NE(editor, nullptr) << "no editor opened at " << row << "," << column;
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
    if (auto* box = qobject_cast<QComboBox*>(editor); box && box->lineEdit()) box->lineEdit()->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(CellEditor(grid), nullptr) << "the editor at " << row << "," << column << " stayed open";
    ASSERT_EQ(grid->model()->data(at, Qt::EditRole).toString(), text);
}

// Toggles a check cell with the space bar.
void ToggleCell(QTableView* grid, int row, int column) {
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, column));
    QTest::keyClick(grid, Qt::Key_Space);
}

template <class T>
T* Find(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

void ClickButton(QWidget* w, const char* name) {
    auto* b = w->findChild<QAbstractButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    QTest::mouseClick(b, Qt::LeftButton);
}

struct TColumn {
    QString Name, Type, Default;
    bool PrimaryKey = false;
};
struct TIndex {
    QString Name, Columns, Type;
};

// Fills an empty dialog through its widgets: the table name typed, each
// column and index inserted with its button and typed cell by cell.
void FillDialog(QWidget* dlg, const QString& table, const std::vector<TColumn>& columns,
                const std::vector<TIndex>& indexes) {
    auto* name = Find<QLineEdit>(dlg, "edtTableName");
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, table);
    auto* pages = Find<QTabWidget>(dlg, "pcTable");
    auto* grid = Find<QTableView>(dlg, "grdColumns");
    pages->setCurrentWidget(Find<QWidget>(dlg, "tsColumns"));
    for (size_t i = 0; i < columns.size(); ++i) {
        ClickButton(dlg, "btnInsertColumn");
        const int row = grid->currentIndex().row();
        ASSERT_EQ(row, static_cast<int>(i));
        EditCell(grid, row, TCreateTableDlg::clmFieldName, columns[i].Name);
        EditCell(grid, row, TCreateTableDlg::clmDataType, columns[i].Type);
        if (!columns[i].Default.isEmpty()) EditCell(grid, row, TCreateTableDlg::clmDefault, columns[i].Default);
        if (columns[i].PrimaryKey) ToggleCell(grid, row, TCreateTableDlg::clmPrimaryKey);
    }
    auto* igrid = Find<QTableView>(dlg, "grdIndexes");
    pages->setCurrentWidget(Find<QWidget>(dlg, "tsIndexes"));
    for (size_t i = 0; i < indexes.size(); ++i) {
        ClickButton(dlg, "btnInsertIndex");
        const int row = igrid->currentIndex().row();
        ASSERT_EQ(row, static_cast<int>(i));
        EditCell(igrid, row, TCreateTableDlg::clmIndexName, indexes[i].Name);
        EditCell(igrid, row, TCreateTableDlg::clmIndexColumns, indexes[i].Columns);
        if (indexes[i].Type != "UNIQUE") EditCell(igrid, row, TCreateTableDlg::clmIndexType, indexes[i].Type);
    }
    pages->setCurrentWidget(Find<QWidget>(dlg, "tsColumns"));
}

// What a creation through the dialog showed.
struct TCreation {
    bool DialogSeen = false;
    std::string SqlView;      // synSql after "View SQL"
    std::string ViewCaption;  // btnChangeView's caption then
    std::string Message;      // the SQL message window's text
    std::string MessageSql;   // and its statements
    bool MessageIsError = true;
};

// Answers the create-table dialog with `fill`, looks at "View SQL", goes
// back to the form and presses OK; then reads and closes the SQL message
// window. Message boxes are recorded by the watcher.
std::unique_ptr<TModalWatcher> CreationWatcher(TCreation& seen, std::function<void(QWidget*)> fill) {
    auto watcher = std::make_unique<TModalWatcher>();
    watcher->Handler = [&seen, fill](QWidget* w) {
        if (w->objectName() == "frmSqlMessage") {
            seen.Message = Str(Find<QLabel>(w, "txtMessage")->text());
            seen.MessageSql = EditorText(Find<QPlainTextEdit>(w, "edtSql"));
            seen.MessageIsError = static_cast<TSqlMessageForm*>(w)->IsError();
            ClickButton(w, "btnClose");
            return true;
        }
        // The wizard's own pages are left alone.
        if (dynamic_cast<TWizardDlg*>(w)) return true;
        if (w->objectName() != "frmCreateTable") return false;
        seen.DialogSeen = true;
        fill(w);
        // The split button's face switches to the SQL view and back.
        ClickButton(w, "btnChangeView");
        seen.ViewCaption = Str(Find<QToolButton>(w, "btnChangeView")->text());
        seen.SqlView = EditorText(Find<QPlainTextEdit>(w, "synSql"));
        Find<QAction>(w, "actViewForm")->trigger();
        // OK opens the message window: clicked from the dialog's own loop,
        // so that the watcher sees that window.
        QTimer::singleShot(0, w, [w] {
            ClickButton(w, "btnOK");
            if (!w->isVisible()) return;
            ADD_FAILURE() << "OK left the dialog open";
            static_cast<QDialog*>(w)->reject();
        });
        return true;
    };
    return watcher;
}

// Both sides logged on: a DBF folder of its own and a fresh Oracle server;
// the main window with both trees loaded; error reports recorded.
struct CreateTable : ::testing::Test {
    bmtest::TempDir Settings;
    bmtest::TempDir Folder;
    std::unique_ptr<bmtest::OracleTestServer> Server;
    std::unique_ptr<TSides> Sides;
    std::unique_ptr<TMainForm> Form;
    std::vector<std::string> Errors;

    void SetUp() override {
        BM_REQUIRE_ORACLE_TEST_SERVER();
        setenv("BRINDLEMOOR_REGISTRY", Settings.file("registry.ini").c_str(), 1);
        SetErrorReportHandler([this](const std::string& message, const std::string&) { Errors.push_back(message); });
        Server = std::make_unique<bmtest::OracleTestServer>();
        Sides = std::make_unique<TSides>();
        ASSERT_TRUE(Sides->Source.Logon->LogonFromParams({"dbf_database=" + Folder.path().string()}));
        ASSERT_TRUE(Sides->Dest.Logon->LogonFromParams(
            {"oracle_username=scott", "oracle_password=tiger", "oracle_database=" + Server->connectString()}));
    }
    void TearDown() override {
        Form.reset();
        Sides.reset();
        Server.reset();
        SetErrorReportHandler(nullptr);
        unsetenv("BRINDLEMOOR_REGISTRY");
    }
    void OpenForm() {
        TMainFormContext c;
        c.Source = Sides->Source;
        c.Dest = Sides->Dest;
        c.LogonOnFirstShow = false;
        c.GetSourceDBInfo = [] { return std::string("DB Type: DBF"); };
        c.GetDestDBInfo = [] { return std::string("DB Type: Oracle"); };
        c.GetSystemInfo = [] { return std::string("System: test"); };
        Form = std::make_unique<TMainForm>(c);
        Form->SourceTree()->LoadTree(Form->Context().Source);
        Form->TargetTree()->LoadTree(Form->Context().Dest);
        for (TDBObjectView* v : {Form->SourceTree(), Form->TargetTree()}) v->Folder("Tables")->setExpanded(true);
    }
    void Exec(const std::string& sql) { bmtest::ExecSql(*Sides->Dest.GetConnection(), sql); }
    std::vector<std::string> Rows(const std::string& sql) {
        return bmtest::QueryRows(*Sides->Dest.GetConnection(), sql);
    }
    static QStringList Children(QTreeWidgetItem* item) {
        QStringList names;
        for (int i = 0; item && i < item->childCount(); ++i) names << item->child(i)->text(0);
        return names;
    }
    QTreeWidget* Tree(bool source) const { return Form->findChild<QTreeWidget*>(source ? "tvSourceDB" : "tvTargetDB"); }
    // Makes the named table the tree's current item.
    void SelectTable(bool source, const QString& name) {
        TDBObjectView* v = source ? Form->SourceTree() : Form->TargetTree();
        QTreeWidgetItem* tables = v->Folder("Tables");
        for (int i = 0; i < tables->childCount(); ++i)
            if (tables->child(i)->text(0) == name) {
                Tree(source)->setCurrentItem(tables->child(i));
                return;
            }
        ADD_FAILURE() << "no table " << Str(name) << " in " << Str(Children(tables).join(","));
    }
};

}  // namespace

// Each kind shows the columns it supports, offers its own types and cleans
// the name it is given.
TEST_F(CreateTable, EachKindShowsItsColumnsAndOffersItsTypes) {
    struct TCase {
        const char* Kind;
        std::vector<bool> Visible;  // name, type, default, not null, primary key, auto increment
        QStringList Types;
        const char* DefaultType;
        const char* Name;
        const char* Cleaned;
    } const cases[] = {
        {"Oracle",
         {true, true, true, true, true, false},
         {"binary_double", "binary_float", "blob", "clob", "char(255)", "date", "long", "long raw", "nclob", "number",
          "nvarchar2(255)", "raw(2000)", "timestamp", "timestamp with local time zone", "timestamp with time zone",
          "varchar2(255)"},
         "nvarchar2(255)",
         "Unit Price (EUR)",
         "UNIT_PRICE_EUR"},
        {"DBF",
         {true, true, false, false, true, false},
         {"Varchar(254)", "Memo", "Blob", "Numeric", "Integer", "Double", "Float", "DateTime", "Date", "Currency",
          "Logical", "General"},
         "Varchar(254)",
         "Unit Price (EUR)",
         "Unit_Price_EUR"},
    };
    const QStringList headers = {"Field Name", "Data Type", "Default ", "Not Null", "Primary Key", "Auto Increament"};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Kind);
        auto creator = TDBObjectFactory::NewTableCreator(c.Kind);
        TCreateTableDlg dlg;
        dlg.SetCreator(creator.get());
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), "Create Table");
        auto* grid = Find<QTableView>(&dlg, "grdColumns");
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(grid->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), headers[i]);
            EXPECT_EQ(!grid->isColumnHidden(i), c.Visible[static_cast<size_t>(i)]) << Str(headers[i]);
        }
        auto* pages = Find<QTabWidget>(&dlg, "pcTable");
        EXPECT_EQ(pages->count(), 2);
        EXPECT_EQ(pages->tabText(1), "Indexes");
        dlg.SetTableName(c.Name);
        EXPECT_EQ(dlg.GetTableName(), c.Cleaned);
        // The type cell's drop-down lists the kind's types, and typing is allowed.
        dlg.SetFieldList({"A="});
        dlg.ShowFieldList();
        EXPECT_EQ(dlg.ColumnsModel()->Text(0, TCreateTableDlg::clmDataType), c.DefaultType);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, TCreateTableDlg::clmDataType));
        QTest::keyClick(grid, Qt::Key_F2);
        auto* box = qobject_cast<QComboBox*>(CellEditor(grid));
        ASSERT_NE(box, nullptr);
        QStringList items;
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        EXPECT_EQ(items, c.Types);
        EXPECT_TRUE(box->isEditable());
        QTest::keyClick(box, Qt::Key_Escape);
        // The index type offers exactly the two kinds of index.
        auto* igrid = Find<QTableView>(&dlg, "grdIndexes");
        pages->setCurrentIndex(1);
        ClickButton(&dlg, "btnInsertIndex");
        EXPECT_EQ(dlg.IndexesModel()->Text(0, TCreateTableDlg::clmIndexType), "UNIQUE");
        igrid->setCurrentIndex(igrid->model()->index(0, TCreateTableDlg::clmIndexType));
        QTest::keyClick(igrid, Qt::Key_F2);
        auto* type = qobject_cast<QComboBox*>(CellEditor(igrid));
        ASSERT_NE(type, nullptr);
        EXPECT_FALSE(type->isEditable());
        EXPECT_EQ(type->count(), 2);
        EXPECT_EQ(type->itemText(0), "UNIQUE");
        EXPECT_EQ(type->itemText(1), "NON_UNIQUE");
    }
}

// The tree's Create Table on the Oracle side: the dialog typed in, its SQL
// view, the message window, the catalogue and the tree afterwards.
TEST_F(CreateTable, CreatesAnOracleTableWithKeysDefaultsAndIndexes) {
    OpenForm();
    TCreation seen;
    auto watcher = CreationWatcher(seen, [](QWidget* dlg) {
        EXPECT_EQ(Str(Find<QComboBox>(dlg, "cbbSchema")->currentText()), "SCOTT");
        EXPECT_TRUE(Find<QComboBox>(dlg, "cbbSchema")->isVisibleTo(dlg));
        FillDialog(
            dlg, "INVOICES",
            {{"ID", "number(10)", "", true},
             {"CODE", "varchar2(12)", "", false},
             {"NAME", "varchar2(40)", "none", false},
             {"AMOUNT", "number(12,2)", "", false},
             {"ISSUED", "date", "", false}},
            {{"UQ_CODE", "CODE", "UNIQUE"}, {"IX_NAME", "NAME,AMOUNT", "NON_UNIQUE"}, {"IX_KEY", "ID", "UNIQUE"}});
    });
    Form->TargetTree()->actCreateTable->trigger();
    watcher.reset();
    ASSERT_TRUE(seen.DialogSeen);
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    const std::string expected = "create table \"SCOTT\".\"INVOICES\" (\r\n"
                                 "\"ID\" number(10) not null ,\r\n"
                                 "\"CODE\" varchar2(12) not null ,\r\n"
                                 "\"NAME\" varchar2(40) DEFAULT 'none' ,\r\n"
                                 "\"AMOUNT\" number(12,2),\r\n"
                                 "\"ISSUED\" date,\r\n"
                                 "CONSTRAINT pk_INVOICES PRIMARY KEY(\"ID\")\r\n"
                                 ")\r\n"
                                 "create unique index UQ_CODE_INVOICES on \"SCOTT\".\"INVOICES\" (\"CODE\")\r\n"
                                 "create index IX_NAME_INVOICES on \"SCOTT\".\"INVOICES\" (\"NAME\",\"AMOUNT\")";
    EXPECT_EQ(seen.ViewCaption, "View SQL");
    EXPECT_EQ(seen.SqlView, expected);
    EXPECT_EQ(seen.Message, "Table created.");
    EXPECT_FALSE(seen.MessageIsError);
    EXPECT_EQ(seen.MessageSql, seen.SqlView);

    auto back = Sides->Dest.Dictionary->GetTableInfo("SCOTT", "INVOICES");
    EXPECT_EQ(back->FieldNames, (std::vector<std::string>{"ID", "CODE", "NAME", "AMOUNT", "ISSUED"}));
    EXPECT_EQ(back->FieldTypes.Value("ID"), "number(10,0)");
    EXPECT_EQ(back->FieldTypes.Value("CODE"), "varchar2(12)");
    EXPECT_EQ(back->FieldTypes.Value("AMOUNT"), "number(12,2)");
    EXPECT_EQ(back->FieldTypes.Value("ISSUED"), "date");
    EXPECT_EQ(back->PrimaryKeys.Lines(), std::vector<std::string>{"ID=-1"});
    EXPECT_TRUE(TextToBool(back->NotNulls.Value("CODE")));
    EXPECT_FALSE(TextToBool(back->NotNulls.Value("NAME")));
    EXPECT_EQ(back->IndexColumns.Value("UQ_CODE_INVOICES"), "CODE");
    EXPECT_EQ(back->IndexTypes.Value("UQ_CODE_INVOICES"), "UNIQUE");
    EXPECT_EQ(back->IndexColumns.Value("IX_NAME_INVOICES"), "NAME,AMOUNT");
    EXPECT_EQ(back->IndexTypes.Value("IX_NAME_INVOICES"), "NON_UNIQUE");
    EXPECT_FALSE(back->IndexColumns.Has("IX_KEY_INVOICES"));
    // The default works as the statement said.
    Exec("insert into INVOICES (ID, CODE) values (1, 'A')");
    EXPECT_EQ(Rows("select NAME from INVOICES"), std::vector<std::string>{"none"});
    // The tree was refreshed: the new table is listed.
    EXPECT_TRUE(Children(Form->TargetTree()->Folder("Tables")).contains("INVOICES"));
}

// The tree's Create Table on the DBF side: the file, its fields and its
// index tags as independent readers see them.
TEST_F(CreateTable, CreatesADbfTableWithKeysAndIndexes) {
    OpenForm();
    TCreation seen;
    auto watcher = CreationWatcher(seen, [](QWidget* dlg) {
        // A folder has no schemas.
        EXPECT_FALSE(Find<QComboBox>(dlg, "cbbSchema")->isVisibleTo(dlg));
        EXPECT_FALSE(Find<QLabel>(dlg, "lblSchema")->isVisibleTo(dlg));
        FillDialog(
            dlg, "parts",
            {{"PART_ID", "Integer", "", true},
             {"NAME", "Varchar(30)", "", false},
             {"PRICE", "Double", "", false},
             {"ADDED", "Date", "", false},
             {"NOTE", "Memo", "", false}},
            {{"IX_NAME", "NAME", "NON_UNIQUE"}, {"IX_PRICE", "PRICE", "NON_UNIQUE"}, {"UQ_ADDED", "ADDED", "UNIQUE"}});
    });
    Form->SourceTree()->actCreateTable->trigger();
    watcher.reset();
    ASSERT_TRUE(seen.DialogSeen);
    ASSERT_TRUE(Errors.empty()) << Errors.front();
    const std::string expected = "create table parts (\r\n"
                                 "\"PART_ID\" Integer not null ,\r\n"
                                 "\"NAME\" Varchar(30),\r\n"
                                 "\"PRICE\" Double,\r\n"
                                 "\"ADDED\" Date not null ,\r\n"
                                 "\"NOTE\" Memo,\r\n"
                                 "CONSTRAINT pk_parts PRIMARY KEY(\"PART_ID\")\r\n"
                                 ")\r\n"
                                 "create index IX_NAME on parts (\"NAME\")\r\n"
                                 "create index IX_PRICE on parts (\"PRICE\")\r\n"
                                 "create unique index UQ_ADDED on parts (\"ADDED\")";
    EXPECT_EQ(seen.SqlView, expected);
    EXPECT_EQ(seen.Message, "Table created.");
    EXPECT_EQ(seen.MessageSql, expected);

    // The catalogue.
    // The catalogue of a folder lists a Visual FoxPro table's hidden null
    // flags too, and names each indexed column's index after the column.
    auto back = Sides->Source.Dictionary->GetTableInfo("", "parts");
    EXPECT_EQ(back->FieldNames, (std::vector<std::string>{"PART_ID", "NAME", "PRICE", "ADDED", "NOTE", "_NullFlags"}));
    EXPECT_EQ(back->IndexColumns.Value("NAME"), "NAME");
    EXPECT_EQ(back->IndexTypes.Value("NAME"), "NON_UNIQUE");
    EXPECT_EQ(back->IndexColumns.Value("PRICE"), "PRICE");
    EXPECT_EQ(back->IndexTypes.Value("PRICE"), "NON_UNIQUE");
    EXPECT_EQ(back->IndexColumns.Value("ADDED"), "ADDED");
    EXPECT_EQ(back->IndexTypes.Value("ADDED"), "UNIQUE");
    EXPECT_TRUE(Children(Form->SourceTree()->Folder("Tables")).contains("parts"));

    // The file as python3-dbfread reads its header: Visual FoxPro, as the
    // automatic format asks for new tables.
    std::string file;
    for (const auto& e : std::filesystem::directory_iterator(Folder.path()))
        if (LowerText(e.path().filename().string()) == "parts.dbf") file = e.path().string();
    ASSERT_FALSE(file.empty());
    const std::string out = Folder.file("fields.txt");
    const std::string cmd =
        "/usr/bin/python3 -c \"import dbfread,sys\n"
        "t = dbfread.DBF(sys.argv[1], load=False)\n"
        "print(hex(t.header.dbversion))\n"
        "print(' '.join('%s:%s' % (f.name, f.type) for f in t.fields if f.name != '_NullFlags'))\" '" +
        file + "' > '" + out + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << TWizardSidesFixture::ReadText(out);
    EXPECT_EQ(TWizardSidesFixture::ReadText(out), "0x30\nPART_ID:I NAME:V PRICE:B ADDED:D NOTE:M\n");

    // The index tags as the index readers see them.
    auto table = OpenDBFTable(Folder.path().string(), std::filesystem::path(file).filename().string(), dfAuto,
                              dpDefault, cmReadOnly);
    table->Open();
    std::unique_ptr<TDBFIndexFile> index = OpenStructuralIndex(*table);
    ASSERT_NE(index, nullptr);
    std::map<std::string, std::pair<std::string, bool>> tags;
    std::string all;
    for (int t = 0; t < index->GetIndexCount(); ++t) {
        // A unique index refuses repeated keys: a candidate tag.
        tags[index->GetIndexName(t)] = {LowerText(index->Tag(t).Expression),
                                        index->GetIndexIsUnique(t) || index->Tag(t).Candidate};
        all += index->GetIndexName(t) + "(" + index->Tag(t).Expression + ") ";
    }
    EXPECT_EQ(tags.size(), 4u) << all;
    ASSERT_TRUE(tags.count("IX_NAME")) << all;
    EXPECT_EQ(tags["IX_NAME"].first, "name");
    EXPECT_FALSE(tags["IX_NAME"].second);
    ASSERT_TRUE(tags.count("IX_PRICE"));
    EXPECT_EQ(tags["IX_PRICE"].first, "price");
    EXPECT_FALSE(tags["IX_PRICE"].second);
    ASSERT_TRUE(tags.count("UQ_ADDED"));
    EXPECT_EQ(tags["UQ_ADDED"].first, "added");
    EXPECT_TRUE(tags["UQ_ADDED"].second);
}

// Every refusal of OK, in the order of the checks: its message, the page
// and the entry that gets the focus; nothing reaches the database.
TEST_F(CreateTable, ValidateTableRefusesWithMessageAndFocus) {
    using TRows = std::vector<QStringList>;  // name, type, default, not null, primary key, auto increment
    struct TCase {
        const char* What;
        QString Table;
        TRows Columns;
        TRows Indexes;  // name, columns, type
        std::string Message;
        const char* Focus;  // object name of the focused control
        const char* Page;   // current page, or nullptr
        int Row, Column;    // the grid's current cell, or -1
    } const cases[] = {
        {"no table name", "  ", {}, {}, "Please input Table Name", "edtTableName", nullptr, -1, -1},
        {"illegal char", "A$B", {}, {}, "Table Name can not contain char \" $  \".", "edtTableName", nullptr, -1, -1},
        {"separators", "A B.C", {}, {}, "Table Name can not contain char \"   .  \".", "edtTableName", nullptr, -1, -1},
        {"long table name",
         QString(31, 'T'),
         {},
         {},
         "Table Name length can not > 30.",
         "edtTableName",
         nullptr,
         -1,
         -1},
        {"no columns", "T", {}, {}, "No Field, Please add", "grdColumns", "tsColumns", -1, -1},
        {"empty field name",
         "T",
         {{"ID", "number", "", "0", "0", "0"}, {" ", "number", "", "0", "0", "0"}},
         {},
         "Please input Field Name, Row: 2",
         "grdColumns",
         "tsColumns",
         1,
         TCreateTableDlg::clmFieldName},
        {"bad field name",
         "T",
         {{"A#", "number", "", "0", "0", "0"}},
         {},
         "Field Name can not contain char \" #  \". Row: 1",
         "grdColumns",
         "tsColumns",
         0,
         TCreateTableDlg::clmFieldName},
        {"long field name",
         "T",
         {{"ID", "number", "", "0", "0", "0"}, {QString(31, 'F'), "number", "", "0", "0", "0"}},
         {},
         "Field Name length can not > 30. Row: 2",
         "grdColumns",
         "tsColumns",
         1,
         TCreateTableDlg::clmFieldName},
        {"no type",
         "T",
         {{"ID", "  ", "", "0", "0", "0"}},
         {},
         "Please select Data Type, Row: 1",
         "grdColumns",
         "tsColumns",
         0,
         TCreateTableDlg::clmDataType},
        {"lob key",
         "T",
         {{"ID", "number", "", "1", "1", "0"}, {"DOC", "clob", "", "1", "1", "0"}},
         {},
         "can not set primary key to data type clob",
         "grdColumns",
         "tsColumns",
         1,
         TCreateTableDlg::clmPrimaryKey},
        {"lob key in capitals",
         "T",
         {{"DOC", "NCLOB", "", "1", "1", "0"}},
         {},
         "can not set primary key to data type NCLOB",
         "grdColumns",
         "tsColumns",
         0,
         TCreateTableDlg::clmPrimaryKey},
        {"duplicate column",
         "T",
         {{"ID", "number", "", "0", "0", "0"},
          {"id", "number", "", "0", "0", "0"},
          {" ID ", "date", "", "0", "0", "0"}},
         {},
         "Duplicate column name \"ID\" at row 1 and row 3",
         "grdColumns",
         "tsColumns",
         2,
         TCreateTableDlg::clmFieldName},
        {"no index name",
         "T",
         {{"ID", "number", "", "0", "0", "0"}},
         {{"", "ID", "UNIQUE"}},
         "Please input Index Name, Row: 1",
         "grdIndexes",
         "tsIndexes",
         0,
         TCreateTableDlg::clmIndexName},
        {"bad index name",
         "T",
         {{"ID", "number", "", "0", "0", "0"}},
         {{"IX_A", "ID", "UNIQUE"}, {"IX B", "ID", "UNIQUE"}},
         "Index Name can not contain char \"    \". Row: 2",
         "grdIndexes",
         "tsIndexes",
         1,
         TCreateTableDlg::clmIndexName},
        {"long index name",
         "T",
         {{"ID", "number", "", "0", "0", "0"}},
         {{QString(31, 'X'), "ID", "UNIQUE"}},
         "Index Name length can not > 30. Row: 1",
         "grdIndexes",
         "tsIndexes",
         0,
         TCreateTableDlg::clmIndexName},
        {"no index columns",
         "T",
         {{"ID", "number", "", "0", "0", "0"}},
         {{"IX_A", " ", "UNIQUE"}},
         "Please input Columns, Row: 1",
         "grdIndexes",
         "tsIndexes",
         0,
         TCreateTableDlg::clmIndexColumns},
        {"duplicate index",
         "T",
         {{"ID", "number", "", "0", "0", "0"}},
         {{"IX_A", "ID", "UNIQUE"}, {"ix_a", "ID", "UNIQUE"}, {"IX_A", "ID", "NON_UNIQUE"}},
         "Duplicate index name \"IX_A\" at row 1 and row 3",
         "grdIndexes",
         "tsIndexes",
         2,
         TCreateTableDlg::clmIndexName},
    };
    auto creator = TDBObjectFactory::NewTableCreator("Oracle");
    creator->SetExecutor(Sides->Dest.Executor);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TCreateTableDlg dlg;
        dlg.SetCreator(creator.get());
        dlg.FillSchemas(Sides->Dest.Dictionary);
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        Find<QLineEdit>(&dlg, "edtTableName")->setText(c.Table);
        for (const QStringList& r : c.Columns) dlg.ColumnsModel()->AddRow(r);
        for (const QStringList& r : c.Indexes) dlg.IndexesModel()->AddRow(r);
        auto* pages = Find<QTabWidget>(&dlg, "pcTable");
        // Start on the other page, with the focus elsewhere.
        pages->setCurrentIndex(c.Page && std::string(c.Page) == "tsColumns" ? 1 : 0);
        Find<QPushButton>(&dlg, "btnCancel")->setFocus();
        TModalWatcher watcher;
        ClickButton(&dlg, "btnOK");
        ASSERT_TRUE(WaitFor([&] { return !watcher.Texts.empty(); }, 5000));
        EXPECT_EQ(watcher.Texts, std::vector<std::string>{c.Message});
        EXPECT_EQ(Str(dlg.focusWidget() ? dlg.focusWidget()->objectName() : QString()), c.Focus);
        if (c.Page) {
            EXPECT_EQ(Str(pages->currentWidget()->objectName()), c.Page);
        }
        if (c.Row >= 0) {
            auto* grid = Find<QTableView>(&dlg, c.Focus);
            EXPECT_EQ(grid->currentIndex().row(), c.Row);
            EXPECT_EQ(grid->currentIndex().column(), c.Column);
        }
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_FALSE(dlg.Created());
        // The refused key stays checked.
        if (c.Column == TCreateTableDlg::clmPrimaryKey) {
            EXPECT_TRUE(dlg.ColumnsModel()->Checked(c.Row, c.Column));
        }
    }
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(Rows("select count(*) from user_tables"), std::vector<std::string>{"0"});

    // Names equal only when letter case is ignored are two names; the
    // dialog then passes.
    TCreateTableDlg dlg;
    dlg.SetCreator(creator.get());
    dlg.SetTableName("T");
    dlg.ColumnsModel()->AddRow({"ID", "number", "", "0", "0", "0"});
    dlg.ColumnsModel()->AddRow({"id", "number", "", "0", "0", "0"});
    dlg.IndexesModel()->AddRow({"IX_A", "ID", "UNIQUE"});
    dlg.IndexesModel()->AddRow({"ix_a", "\"id\"", "UNIQUE"});
    TModalWatcher watcher;
    EXPECT_TRUE(dlg.ValidateTable());
    EXPECT_TRUE(watcher.Texts.empty());
}

// Clearing "Not Null" clears the row's key and auto-increment flags, which
// stay cleared when it is checked again; insert and delete in both grids.
TEST_F(CreateTable, EditingRuleInsertAndDelete) {
    auto creator = TDBObjectFactory::NewTableCreator("Oracle");
    TCreateTableDlg dlg;
    dlg.SetCreator(creator.get());
    dlg.show();
    auto* grid = Find<QTableView>(&dlg, "grdColumns");
    TStructGridModel* m = dlg.ColumnsModel();
    // Inserting into an empty grid makes row 1.
    ClickButton(&dlg, "btnInsertColumn");
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EditCell(grid, 0, TCreateTableDlg::clmFieldName, "FIRST");
    for (int c : {TCreateTableDlg::clmNotNull, TCreateTableDlg::clmPrimaryKey, TCreateTableDlg::clmAutoIncrement}) {
        EXPECT_FALSE(m->Checked(0, c));
        ToggleCell(grid, 0, c);
        EXPECT_TRUE(m->Checked(0, c)) << c;
    }
    ToggleCell(grid, 0, TCreateTableDlg::clmNotNull);
    EXPECT_FALSE(m->Checked(0, TCreateTableDlg::clmNotNull));
    EXPECT_FALSE(m->Checked(0, TCreateTableDlg::clmPrimaryKey));
    EXPECT_FALSE(m->Checked(0, TCreateTableDlg::clmAutoIncrement));
    ToggleCell(grid, 0, TCreateTableDlg::clmNotNull);
    EXPECT_TRUE(m->Checked(0, TCreateTableDlg::clmNotNull));
    EXPECT_FALSE(m->Checked(0, TCreateTableDlg::clmPrimaryKey));
    EXPECT_FALSE(m->Checked(0, TCreateTableDlg::clmAutoIncrement));
    // Clearing the key alone leaves "Not Null" alone.
    ToggleCell(grid, 0, TCreateTableDlg::clmPrimaryKey);
    ToggleCell(grid, 0, TCreateTableDlg::clmPrimaryKey);
    EXPECT_TRUE(m->Checked(0, TCreateTableDlg::clmNotNull));

    // Insert goes right after the selected row; at 0 without a selection.
    ClickButton(&dlg, "btnInsertColumn");
    EditCell(grid, 1, TCreateTableDlg::clmFieldName, "LAST");
    grid->setCurrentIndex(m->index(0, 0));
    ClickButton(&dlg, "btnInsertColumn");
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EditCell(grid, 1, TCreateTableDlg::clmFieldName, "MIDDLE");
    grid->setCurrentIndex({});
    ClickButton(&dlg, "btnInsertColumn");
    EditCell(grid, 0, TCreateTableDlg::clmFieldName, "ZERO");
    auto names = [&] {
        QStringList n;
        for (int r = 0; r < m->rowCount(); ++r) n << m->Text(r, 0);
        return n.join(",");
    };
    EXPECT_EQ(names(), "ZERO,FIRST,MIDDLE,LAST");
    EXPECT_EQ(m->Text(0, TCreateTableDlg::clmDataType), "");

    // Delete: no selection asks for one; otherwise the selected row goes.
    {
        TModalWatcher watcher;
        grid->setCurrentIndex({});
        ClickButton(&dlg, "btnDeleteColumn");
        EXPECT_EQ(watcher.Texts, std::vector<std::string>{"Please select the COLUMN you want to delete."});
        EXPECT_EQ(names(), "ZERO,FIRST,MIDDLE,LAST");
        grid->setCurrentIndex(m->index(2, 0));
        ClickButton(&dlg, "btnDeleteColumn");
        EXPECT_EQ(names(), "ZERO,FIRST,LAST");
    }
    // The indexes grid: a new row is UNIQUE; the same selection rules.
    auto* pages = Find<QTabWidget>(&dlg, "pcTable");
    pages->setCurrentIndex(1);
    auto* igrid = Find<QTableView>(&dlg, "grdIndexes");
    TStructGridModel* im = dlg.IndexesModel();
    {
        TModalWatcher watcher;
        ClickButton(&dlg, "btnDeleteIndex");  // no rows: nothing happens
        ClickButton(&dlg, "btnInsertIndex");
        ClickButton(&dlg, "btnInsertIndex");
        EXPECT_EQ(im->rowCount(), 2);
        EXPECT_EQ(im->Text(1, TCreateTableDlg::clmIndexType), "UNIQUE");
        igrid->setCurrentIndex({});
        ClickButton(&dlg, "btnDeleteIndex");
        EXPECT_EQ(watcher.Texts, std::vector<std::string>{"Please select the INDEX you want to delete."});
        igrid->setCurrentIndex(im->index(1, 0));
        ClickButton(&dlg, "btnDeleteIndex");
        EXPECT_EQ(im->rowCount(), 1);
    }
    // The button hints.
    for (const char* b : {"btnInsertColumn", "btnInsertIndex"})
        EXPECT_EQ(Find<QToolButton>(&dlg, b)->toolTip(), "Insert Column") << b;
    for (const char* b : {"btnDeleteColumn", "btnDeleteIndex"})
        EXPECT_EQ(Find<QToolButton>(&dlg, b)->toolTip(), "Delete Column") << b;
}

// A field list becomes column rows with cleaned names, repeated names made
// unique within the kind's limit, and the default type for a missing one.
TEST_F(CreateTable, FieldListRowsAreCleanedAndUnique) {
    struct TCase {
        const char* Kind;
        std::vector<std::string> List;
        QStringList Names;
        QStringList Types;
    } const cases[] = {
        {"Oracle",
         {"Unit Price (EUR)=number", "unit price eur=", "a=date", "A=", "x.y=clob"},
         {"UNIT_PRICE_EUR", "UNIT_PRICE_EUR_1", "A", "A_1", "X_Y"},
         {"number", "nvarchar2(255)", "date", "nvarchar2(255)", "clob"}},
        {"DBF",
         {"LONGFIELDNAME1=Integer", "LONGFIELDNAME2=", "LONGFIELDNAME3=Date", "Nm="},
         {"LONGFIELDN", "LONGFI_1", "LONGFI_2", "Nm"},
         {"Integer", "Varchar(254)", "Date", "Varchar(254)"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Kind);
        auto creator = TDBObjectFactory::NewTableCreator(c.Kind);
        TCreateTableDlg dlg;
        dlg.SetCreator(creator.get());
        dlg.IndexesModel()->AddRow({"OLD", "X", "UNIQUE"});
        Find<QTabWidget>(&dlg, "pcTable")->setCurrentIndex(1);
        dlg.SetFieldList(c.List);
        dlg.ShowFieldList();
        QStringList names, types;
        for (int r = 0; r < dlg.ColumnsModel()->rowCount(); ++r) {
            names << dlg.ColumnsModel()->Text(r, TCreateTableDlg::clmFieldName);
            types << dlg.ColumnsModel()->Text(r, TCreateTableDlg::clmDataType);
            for (int k :
                 {TCreateTableDlg::clmNotNull, TCreateTableDlg::clmPrimaryKey, TCreateTableDlg::clmAutoIncrement})
                EXPECT_FALSE(dlg.ColumnsModel()->Checked(r, k));
        }
        EXPECT_EQ(names, c.Names);
        EXPECT_EQ(types, c.Types);
        EXPECT_EQ(dlg.IndexesModel()->rowCount(), 0);
        EXPECT_EQ(Str(Find<QTabWidget>(&dlg, "pcTable")->currentWidget()->objectName()), "tsColumns");
    }
}

// "View Table Struct": the view-only dialog shows the table as the catalogue
// describes it; its SQL view recreates the same table; OK changes nothing.
TEST_F(CreateTable, ViewOnlyStructureOfAnExistingTableAndItsSql) {
    Exec("create table ORDERS (ID number(10) primary key, NAME varchar2(20) not null, AMOUNT number(12,2), NOTE clob)");
    Exec("create index IX_AMOUNT on ORDERS (AMOUNT, NAME)");
    auto before = Sides->Dest.Dictionary->GetTableInfo("SCOTT", "ORDERS");
    OpenForm();
    SelectTable(false, "ORDERS");
    EXPECT_TRUE(Form->TargetTree()->actViewTableStruct->isEnabled());
    bool seenDialog = false;
    std::string sql;
    QStringList rows, indexes;
    TModalWatcher watcher;
    watcher.Handler = [&](QWidget* w) {
        if (w->objectName() != "frmCreateTable") return false;
        seenDialog = true;
        for (const char* b : {"btnInsertColumn", "btnDeleteColumn", "btnInsertIndex", "btnDeleteIndex"})
            EXPECT_FALSE(Find<QToolButton>(w, b)->isVisibleTo(w)) << b;
        auto* dlg = static_cast<TCreateTableDlg*>(w);
        EXPECT_TRUE(dlg->IsViewOnly());
        EXPECT_EQ(dlg->GetTableName(), "ORDERS");
        EXPECT_EQ(Str(Find<QComboBox>(w, "cbbSchema")->currentText()), "SCOTT");
        for (int r = 0; r < dlg->ColumnsModel()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 6; ++c) cells << dlg->ColumnsModel()->Text(r, c);
            rows << cells.join("|");
        }
        for (int r = 0; r < dlg->IndexesModel()->rowCount(); ++r)
            indexes << dlg->IndexesModel()->Text(r, 0) + "|" + dlg->IndexesModel()->Text(r, 1) + "|" +
                           dlg->IndexesModel()->Text(r, 2);
        // The drop-down's "View SQL".
        Find<QAction>(w, "actViewSql")->trigger();
        EXPECT_TRUE(Find<QPlainTextEdit>(w, "synSql")->isVisibleTo(w));
        EXPECT_FALSE(Find<QWidget>(w, "pnlDesign")->isVisibleTo(w));
        sql = EditorText(Find<QPlainTextEdit>(w, "synSql"));
        // OK in the SQL view.
        ClickButton(w, "btnOK");
        return true;
    };
    Form->TargetTree()->actViewTableStruct->trigger();
    ASSERT_TRUE(seenDialog);
    // The dialog is reused: the next table is shown on the form, not under
    // the statements of the last one.
    {
        Exec("create table OTHER (X number)");
        Form->TargetTree()->actRefresh->trigger();
        SelectTable(false, "OTHER");
        bool again = false;
        TModalWatcher second;
        second.Handler = [&](QWidget* w) {
            if (w->objectName() != "frmCreateTable") return false;
            again = true;
            EXPECT_TRUE(Find<QWidget>(w, "pnlDesign")->isVisibleTo(w));
            EXPECT_FALSE(static_cast<TCreateTableDlg*>(w)->IsSqlShown());
            EXPECT_EQ(Str(Find<QToolButton>(w, "btnChangeView")->text()), "View Form");
            EXPECT_EQ(static_cast<TCreateTableDlg*>(w)->GetTableName(), "OTHER");
            ClickButton(w, "btnOK");
            return true;
        };
        Form->TargetTree()->actViewTableStruct->trigger();
        EXPECT_TRUE(again);
        Exec("drop table OTHER");
    }
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_EQ(rows, (QStringList{"ID|number(10,0)||1|1|0", "NAME|varchar2(20)||1|0|0", "AMOUNT|number(12,2)||0|0|0",
                                 "NOTE|clob||0|0|0"}));
    // The key's own index (named by the server) and the other index.
    ASSERT_EQ(indexes.size(), 2) << Str(indexes.join(";"));
    EXPECT_TRUE(indexes[0].startsWith("SYS_C")) << Str(indexes[0]);
    EXPECT_TRUE(indexes[0].endsWith("|ID|UNIQUE")) << Str(indexes[0]);
    EXPECT_EQ(indexes[1], "IX_AMOUNT|AMOUNT,NAME|NON_UNIQUE");
    // OK of the view-only dialog touched nothing.
    EXPECT_EQ(Rows("select count(*) from user_tables"), std::vector<std::string>{"1"});
    EXPECT_TRUE(watcher.Texts.empty()) << watcher.Last();

    // The statements shown make the same table again.
    const size_t end = sql.find("\r\n)");
    ASSERT_NE(end, std::string::npos) << sql;
    Exec("drop table ORDERS");
    Exec(sql.substr(0, end + 3));
    for (size_t p = end + 3; p < sql.size();) {
        const size_t next = sql.find("\r\n", p + 2);
        const std::string statement = sql.substr(p + 2, next == std::string::npos ? std::string::npos : next - p - 2);
        if (!statement.empty()) Exec(statement);
        p = next == std::string::npos ? sql.size() : next;
    }
    auto after = Sides->Dest.Dictionary->GetTableInfo("SCOTT", "ORDERS");
    EXPECT_EQ(after->FieldNames, before->FieldNames);
    EXPECT_EQ(after->FieldTypes.Lines(), before->FieldTypes.Lines());
    EXPECT_EQ(after->PrimaryKeys.Lines(), before->PrimaryKeys.Lines());
    auto indexed = [](const TTableInfo& info) {
        std::vector<std::string> v;
        for (const auto& [name, columns] : info.IndexColumns.Items())
            v.push_back(columns + " " + info.IndexTypes.Value(name));
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(indexed(*after), indexed(*before));
    EXPECT_EQ(indexed(*after), (std::vector<std::string>{"AMOUNT,NAME NON_UNIQUE", "ID UNIQUE"}));
}

// "Drop Table" asks first: Cancel keeps the table, OK drops it and the tree
// follows; on both sides, once through the tree's own context menu.
TEST_F(CreateTable, DropTableAsksAndDropsOnOk) {
    Exec("create table KEEP_ME (ID number)");
    Exec("create table DROP_ME (ID number)");
    WriteBigTable(Folder.path(), 3);
    Sides->Source.GetConnection()->Close();
    Sides->Source.GetConnection()->Open();
    OpenForm();
    struct TCase {
        bool Source;
        QString Table;
        std::function<bool()> Exists;
    } const cases[] = {
        {false, "DROP_ME",
         [&] { return Rows("select count(*) from user_tables where table_name = 'DROP_ME'")[0] == "1"; }},
        {true, "big", [&] { return std::filesystem::exists(Folder.path() / "big.dbf"); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Str(c.Table));
        TDBObjectView* view = c.Source ? Form->SourceTree() : Form->TargetTree();
        const QStringList tablesBefore = Children(view->Folder("Tables"));
        ASSERT_TRUE(tablesBefore.contains(c.Table));
        SelectTable(c.Source, c.Table);
        {
            TModalWatcher watcher;
            watcher.Answer = QMessageBox::Cancel;
            // Right-click on the table opens the tree's menu; its item is clicked.
            QTreeWidget* tree = Tree(c.Source);
            const QPoint at = tree->visualItemRect(tree->currentItem()).center();
            QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
            QApplication::sendEvent(tree->viewport(), &menuEvent);
            auto* menu = Form->findChild<QMenu*>(c.Source ? "mnuSourceTree" : "mnuTargetTree");
            ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }, 5000));
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(view->actDropTable).center());
            ASSERT_TRUE(WaitFor([&] { return !watcher.Texts.empty(); }, 5000));
            EXPECT_EQ(watcher.Texts, std::vector<std::string>{"Drop table " + Str(c.Table) + "?"});
        }
        EXPECT_TRUE(c.Exists());
        EXPECT_EQ(Children(view->Folder("Tables")), tablesBefore);
        {
            TModalWatcher watcher;
            watcher.Answer = QMessageBox::Ok;
            SelectTable(c.Source, c.Table);
            view->actDropTable->trigger();
            EXPECT_EQ(watcher.Texts, std::vector<std::string>{"Drop table " + Str(c.Table) + "?"});
        }
        EXPECT_FALSE(c.Exists());
        QStringList expected = tablesBefore;
        expected.removeAll(c.Table);
        EXPECT_EQ(Children(view->Folder("Tables")), expected);
    }
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_EQ(Rows("select count(*) from user_tables where table_name = 'KEEP_ME'"), std::vector<std::string>{"1"});
}

// A drop the server refuses shows the server's message, and the tree stays
// as it was.
TEST_F(CreateTable, ARefusedDropShowsTheServersMessageAndKeepsTheTree) {
    Exec("create table GONE (ID number)");
    Exec("create table STAYS (ID number)");
    OpenForm();
    const QStringList before = Children(Form->TargetTree()->Folder("Tables"));
    ASSERT_EQ(before, (QStringList{"GONE", "STAYS"}));
    // Someone else dropped the table since the tree was filled.
    {
        TUniConnection other;
        bmtest::OpenOracle(other, *Server);
        bmtest::ExecSql(other, "drop table GONE");
    }
    SelectTable(false, "GONE");
    TModalWatcher watcher;
    Form->TargetTree()->actDropTable->trigger();
    EXPECT_EQ(watcher.Texts, std::vector<std::string>{"Drop table GONE?"});
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("ORA-00942: table or view does not exist"), std::string::npos) << Errors[0];
    EXPECT_EQ(Children(Form->TargetTree()->Folder("Tables")), before);
}

// On anything but a table, the two table items ask for a table.
TEST_F(CreateTable, DropAndStructureWantATable) {
    Exec("create table T1 (ID number)");
    Exec("create view V1 as select ID from T1");
    OpenForm();
    TDBObjectView* view = Form->TargetTree();
    view->Folder("Views")->setExpanded(true);
    ASSERT_EQ(view->Folder("Views")->childCount(), 1);
    // The root is the current item after loading: it comes last, so that
    // each choice changes the selection.
    for (QTreeWidgetItem* item :
         {view->Folder("Tables"), view->Folder("Views"), view->Folder("Views")->child(0), view->Root()}) {
        SCOPED_TRACE(Str(item->text(0)));
        Tree(false)->setCurrentItem(item);
        EXPECT_FALSE(view->actDropTable->isEnabled());
        EXPECT_FALSE(view->actViewTableStruct->isEnabled());
        for (QAction* a : {view->actDropTable, view->actViewTableStruct}) {
            a->setEnabled(true);  // reached through a still-enabled item
            TModalWatcher watcher;
            a->trigger();
            EXPECT_EQ(watcher.Texts, std::vector<std::string>{"Please select a table."});
            EXPECT_EQ(watcher.Names, std::vector<std::string>{"msgBox"});
        }
    }
    EXPECT_EQ(Rows("select count(*) from user_tables"), std::vector<std::string>{"1"});
}

// Cancel of the tree's Create Table creates nothing and refreshes the tree.
TEST_F(CreateTable, CancelCreatesNothing) {
    OpenForm();
    bool seen = false;
    TModalWatcher watcher;
    watcher.Handler = [&](QWidget* w) {
        if (w->objectName() != "frmCreateTable") return false;
        seen = true;
        auto* dlg = static_cast<TCreateTableDlg*>(w);
        EXPECT_FALSE(dlg->IsViewOnly());
        EXPECT_EQ(dlg->GetTableName(), "");
        EXPECT_EQ(dlg->ColumnsModel()->rowCount(), 0);
        FillDialog(w, "NEVER", {{"ID", "number", "", false}}, {});
        ClickButton(w, "btnCancel");
        return true;
    };
    Exec("create table LATE (ID number)");  // made after the tree was filled
    Form->TargetTree()->actCreateTable->trigger();
    ASSERT_TRUE(seen);
    EXPECT_EQ(Rows("select count(*) from user_tables where table_name = 'NEVER'"), std::vector<std::string>{"0"});
    EXPECT_EQ(Children(Form->TargetTree()->Folder("Tables")), QStringList{"LATE"});
}

namespace {

// The Table To Table and Query To Table wizards over a copy of the sample
// folder and a fresh Oracle server, with the destination page's new table.
struct DestNewTable : ::testing::Test {
    void SetUp() override {
        BM_REQUIRE_ORACLE_TEST_SERVER();
        Sides = std::make_unique<TWizardSidesFixture>();
        Sides->LogOn();
        Watcher = PageFriendlyWatcher();
        SetErrorReportHandler([this](const std::string& message, const std::string&) { Errors.push_back(message); });
    }
    void TearDown() override {
        SetErrorReportHandler(nullptr);
        Watcher.reset();
        Sides.reset();
    }
    // kontakty as python3-dbfread reads it: ID|FIO|GOROD|SUMMA|DATA per row.
    std::vector<std::string> SourceRows() {
        const std::string out = Sides->Dir.file("kontakty.txt");
        const std::string cmd =
            "/usr/bin/python3 -c \"import dbfread,sys\n"
            "for r in dbfread.DBF(sys.argv[1]):\n"
            "  print('%d|%s|%s|%.2f|%s' % (r['ID'], r['FIO'], r['GOROD'], r['SUMMA'], r['DATA']))\" '" +
            (Sides->Folder.path() / "kontakty.dbf").string() + "' > '" + out + "' 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << TWizardSidesFixture::ReadText(out);
        std::vector<std::string> rows;
        std::istringstream in(TWizardSidesFixture::ReadText(out));
        for (std::string l; std::getline(in, l);) rows.push_back(l);
        return rows;
    }
    std::vector<std::string> TargetRows(const std::string& table) {
        return Sides->Rows("select ID, FIO, GOROD, to_char(SUMMA, 'FM9999990.00'), to_char(DATA, 'YYYY-MM-DD') from " +
                           table + " order by ID");
    }
    void RunToEnd(TConvertWizard& w) {
        PressEnter(w.DestPage());
        ASSERT_EQ(VisiblePage(w), w.SummaryPage()) << Watcher->Last();
        PressEnter(w.SummaryPage());
        ASSERT_TRUE(WaitFor([&] { return !w.ConvertPage()->IsConverting(); }));
        EXPECT_TRUE(w.LastRunSucceeded());
    }

    std::unique_ptr<TWizardSidesFixture> Sides;
    std::unique_ptr<TModalWatcher> Watcher;
    std::vector<std::string> Errors;
};

}  // namespace

// A table source: the dialog shows the source table mapped to Oracle; the
// created table is chosen on the page, its fields fill the grid, and a run
// brings every row.
TEST_F(DestNewTable, TableToTableCreatesChoosesAndFillsTheNewTable) {
    auto w = NewConvertWizard("TableToTable", Sides->WizardSides());
    w->Start();
    Choose(w->SourcePage()->findChild<QComboBox*>("cbbSourceTable"), "kontakty");
    TCreation seen;
    QStringList names, types;
    std::string schema;
    Watcher = CreationWatcher(seen, [&](QWidget* dlg) {
        auto* d = static_cast<TCreateTableDlg*>(dlg);
        schema = Str(Find<QComboBox>(dlg, "cbbSchema")->currentText());
        EXPECT_EQ(d->GetTableName(), "KONTAKTY");
        for (int r = 0; r < d->ColumnsModel()->rowCount(); ++r) {
            names << d->ColumnsModel()->Text(r, TCreateTableDlg::clmFieldName);
            types << d->ColumnsModel()->Text(r, TCreateTableDlg::clmDataType);
        }
    });
    PressEnter(w->SourcePage());
    ASSERT_EQ(VisiblePage(*w), w->DestPage());
    auto* dest = w->DestPage();
    auto* tables = dest->findChild<QComboBox*>("cbbDestTable");
    EXPECT_EQ(tables->findText("KONTAKTY"), -1);
    auto* newTable = dest->findChild<QToolButton*>("btnNewTable");
    ASSERT_TRUE(newTable->isEnabled());
    EXPECT_EQ(newTable->toolTip(), "Create New Table");
    QTest::mouseClick(newTable, Qt::LeftButton);
    ASSERT_TRUE(seen.DialogSeen);
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_EQ(schema, "SCOTT");
    EXPECT_EQ(names, (QStringList{"ID", "FIO", "GOROD", "SUMMA", "DATA", "AKTIV", "PRIM"}));
    ASSERT_EQ(types.size(), 7);
    EXPECT_EQ(types[4], "date");
    EXPECT_EQ(types[6], "clob");
    EXPECT_EQ(seen.Message, "Table created.");
    EXPECT_EQ(seen.MessageSql, seen.SqlView);
    // The page lists and chooses the new table; its fields pair with the columns.
    EXPECT_EQ(tables->currentText(), "KONTAKTY");
    TGridModel* f = static_cast<TSetTableDlg*>(dest)->FieldModel();
    ASSERT_EQ(f->rowCount(), 7);
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(f->Cell(r, TSetTableDlg::clmFieldName), f->Cell(r, TSetTableDlg::clmFileData)) << r;
    RunToEnd(*w);
    EXPECT_EQ(TargetRows("KONTAKTY"), SourceRows());
}

// A query source: the dialog shows the result columns with the types of
// their fields; the name typed over the proposed one is the table the page
// chooses and the run fills.
TEST_F(DestNewTable, QueryToTableCreatesFromTheResultColumns) {
    auto w = NewConvertWizard("QueryToTable", Sides->WizardSides());
    w->Start();
    TWizardDlg* source = w->SourcePage();
    auto* sql = source->findChild<QPlainTextEdit*>("edtSql");
    sql->setFocus();
    QTest::keyClicks(sql, "select ID, FIO, GOROD, SUMMA, DATA from kontakty");
    Click(source, "btnGetFields");
    PressEnter(source);
    ASSERT_EQ(VisiblePage(*w), w->DestPage());
    TCreation seen;
    QStringList names, types;
    Watcher = CreationWatcher(seen, [&](QWidget* dlg) {
        auto* d = static_cast<TCreateTableDlg*>(dlg);
        for (int r = 0; r < d->ColumnsModel()->rowCount(); ++r) {
            names << d->ColumnsModel()->Text(r, TCreateTableDlg::clmFieldName);
            types << d->ColumnsModel()->Text(r, TCreateTableDlg::clmDataType);
        }
        auto* name = Find<QLineEdit>(dlg, "edtTableName");
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, "kontakty_q");
    });
    QTest::mouseClick(w->DestPage()->findChild<QToolButton*>("btnNewTable"), Qt::LeftButton);
    ASSERT_TRUE(seen.DialogSeen);
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_EQ(names, (QStringList{"ID", "FIO", "GOROD", "SUMMA", "DATA"}));
    for (const QString& t : types) EXPECT_FALSE(t.isEmpty());
    ASSERT_EQ(types.size(), 5);
    EXPECT_EQ(types[4], "date");
    EXPECT_EQ(seen.Message, "Table created.");
    // The page chooses the table under the name the catalogue lists.
    const QString chosen = w->DestPage()->findChild<QComboBox*>("cbbDestTable")->currentText();
    EXPECT_EQ(chosen.toUpper(), "KONTAKTY_Q");
    EXPECT_EQ(Sides->Rows("select count(*) from user_tables where table_name = '" + Str(chosen) + "'"),
              std::vector<std::string>{"1"});
    RunToEnd(*w);
    EXPECT_EQ(TargetRows("\"" + Str(chosen) + "\""), SourceRows());
}

// A creation the server refuses shows its message; the dialog stays open
// with what was typed, and Cancel then leaves nothing created.
TEST_F(CreateTable, ARefusedCreationKeepsTheDialogOpen) {
    Exec("create table TAKEN (ID number)");
    OpenForm();
    bool seen = false, stillOpen = false;
    int rowsAfter = -1;
    TModalWatcher watcher;
    watcher.Handler = [&](QWidget* w) {
        if (w->objectName() != "frmCreateTable") return false;
        seen = true;
        FillDialog(w, "TAKEN", {{"ID", "number", "", true}, {"NAME", "varchar2(10)", "", false}}, {});
        QTimer::singleShot(0, w, [&, w] {
            ClickButton(w, "btnOK");
            stillOpen = w->isVisible();
            rowsAfter = static_cast<TCreateTableDlg*>(w)->ColumnsModel()->rowCount();
            EXPECT_FALSE(static_cast<TCreateTableDlg*>(w)->Created());
            ClickButton(w, "btnCancel");
        });
        return true;
    };
    Form->TargetTree()->actCreateTable->trigger();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(rowsAfter, 2);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("ORA-00955"), std::string::npos) << Errors[0];
    // No message window: nothing was created.
    EXPECT_EQ(std::count(watcher.Names.begin(), watcher.Names.end(), "frmSqlMessage"), 0);
    auto back = Sides->Dest.Dictionary->GetTableInfo("SCOTT", "TAKEN");
    EXPECT_EQ(back->FieldNames, std::vector<std::string>{"ID"});
}

// The message window: its title, the message in red for an error and black
// otherwise, the statements, and Close.
TEST_F(CreateTable, SqlMessageWindow) {
    TSqlMessageForm form;
    EXPECT_EQ(form.windowTitle(), "Sql Message");
    auto* text = Find<QLabel>(&form, "txtMessage");
    for (bool error : {true, false}) {
        form.SetMessage(error ? "Table create failed." : "Table created.", error);
        EXPECT_EQ(text->palette().color(QPalette::WindowText), error ? QColor(Qt::red) : QColor(Qt::black));
        EXPECT_EQ(text->text(), error ? "Table create failed." : "Table created.");
    }
    form.SetSql("create table T (\r\n\"A\" number\r\n)");
    EXPECT_EQ(EditorText(Find<QPlainTextEdit>(&form, "edtSql")), "create table T (\r\n\"A\" number\r\n)");
    EXPECT_TRUE(Find<QPlainTextEdit>(&form, "edtSql")->isReadOnly());
    form.show();
    ClickButton(&form, "btnClose");
    EXPECT_FALSE(form.isVisible());
}

// A command for plain column names: the default type, "Field_" and the
// position for an empty name, "_2", "_3" for repeats; the proposed schema
// and table; and a name=type list mapped from result field types.
TEST_F(CreateTable, CommandFieldsFromNamesAndFromMappedTypes) {
    auto creator = TDBObjectFactory::NewTableCreator("Oracle");
    TTableCreateHelper helper;
    helper.SchemaName = "SCOTT";
    helper.TableName = "new list";
    helper.FieldNames = {"A", "", "a", "A", "B"};
    TCreateTableCommand command;
    command.SetDictionary(Sides->Dest.Dictionary);
    command.SetCreator(creator.get());
    command.SetHelper(&helper);
    QStringList rows;
    std::string table, schema;
    // Shows the command's dialog, reads it and cancels it.
    auto show = [&] {
        TModalWatcher watcher;
        watcher.Handler = [&](QWidget* w) {
            if (w->objectName() != "frmCreateTable") return false;
            auto* d = static_cast<TCreateTableDlg*>(w);
            table = d->GetTableName();
            schema = Str(Find<QComboBox>(w, "cbbSchema")->currentText());
            for (int r = 0; r < d->ColumnsModel()->rowCount(); ++r)
                rows << d->ColumnsModel()->Text(r, 0) + "=" + d->ColumnsModel()->Text(r, 1);
            ClickButton(w, "btnCancel");
            return true;
        };
        return command.ShowForFields();
    };
    EXPECT_FALSE(show());
    EXPECT_EQ(table, "NEW_LIST");
    EXPECT_EQ(schema, "SCOTT");
    EXPECT_EQ(rows, (QStringList{"A=nvarchar2(255)", "FIELD_1=nvarchar2(255)", "A_2=nvarchar2(255)",
                                 "A_3=nvarchar2(255)", "B=nvarchar2(255)"}));

    struct TCase {
        const char* Kind;
        std::vector<std::string> Fields;
        std::vector<std::string> Mapped;
    } const cases[] = {
        {"Oracle",
         {"S=ftString", "W=ftWideString", "I=ftInteger", "L=ftLargeint", "F=ftFloat", "B=ftBoolean", "D=ftDate",
          "T=ftDateTime", "M=ftMemo", "X=ftBlob", "Y=ftBytes", "Z=ftTimeStamp", "Q=ftGuid"},
         {"S=varchar2(255)", "W=nvarchar2(255)", "I=number", "L=number", "F=number", "B=number(1)", "D=date", "T=date",
          "M=clob", "X=blob", "Y=blob", "Z=timestamp", "Q=varchar2(255)"}},
        {"DBF", {"S=ftString", "I=ftInteger"}, {"S=", "I="}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Kind);
        TTableCreateHelper h;
        h.MapFieldList(c.Fields, c.Kind);
        EXPECT_EQ(h.MappedFields, c.Mapped);
    }
    // Mapped fields come before plain names.
    helper.MapFieldList({"ID=ftInteger", "NAME=ftWideString"}, "Oracle");
    rows.clear();
    EXPECT_FALSE(show());
    EXPECT_EQ(rows, (QStringList{"ID=number", "NAME=nvarchar2(255)"}));
}

// Two index names that meet once the table name is added ("IX_T" keeps its
// name, "IX" becomes IX_T too) take a numbered name; OK creates exactly the
// name the SQL view showed.
TEST_F(CreateTable, CollidingIndexNamesAreCreatedAsShown) {
    OpenForm();
    TCreation seen;
    auto watcher = CreationWatcher(seen, [](QWidget* dlg) {
        FillDialog(dlg, "T", {{"A", "number", "", false}, {"B", "number", "", false}},
                   {{"IX_T", "A", "NON_UNIQUE"}, {"IX", "B", "NON_UNIQUE"}});
    });
    Form->TargetTree()->actCreateTable->trigger();
    watcher.reset();
    ASSERT_TRUE(seen.DialogSeen);
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_NE(seen.SqlView.find("create index IX_T on \"SCOTT\".\"T\" (\"A\")"), std::string::npos) << seen.SqlView;
    EXPECT_NE(seen.SqlView.find("create index I_"), std::string::npos) << seen.SqlView;
    EXPECT_EQ(seen.MessageSql, seen.SqlView);
    auto back = Sides->Dest.Dictionary->GetTableInfo("SCOTT", "T");
    ASSERT_EQ(back->IndexColumns.Count(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const std::string name = back->IndexColumns.Name(i);
        EXPECT_NE(seen.SqlView.find("create index " + name + " on"), std::string::npos) << name;
    }
}
