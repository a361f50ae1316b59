// A tables-to-tables session file whose pairs say "To Be Created", run item
// by item the way the executor does (ConfigOne, the row loop,
// AfterConvertOne) from a python3-dbf folder into the Oracle test server: the
// missing tables are created from the source tables' catalogue descriptions
// under names cleaned for Oracle, their index statements run after the data,
// and the rows arrive exactly.
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "db/UDBDictionary.h"
#include "engine/UConvertItem.h"
#include "engine/UGridDataConverter.h"
#include "session/UConvertSession.h"
#include "session/UItemMapOptions.h"
#include "session/USourceOptions.h"
#include "session/USourceSetOptions.h"
#include "SessionTestSupport.h"
#include "support/DbfToOracleTest.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using sessiontest::Lines;

namespace {

std::string TablesSession(const std::string& items, const std::string& tableMaps) {
    return Lines({"[Load]",
                  "ConvertType=TableSetToTableSet",
                  "SourceType=TableSet",
                  "DestType=TableSet",
                  "SourceStoreType=",
                  "SourceSchema=",
                  "ShowViews=0",
                  "SelectedItems=" + items,
                  "Columns=",
                  "MapColumns=0",
                  "SourceTable=",
                  "SelectedFields=",
                  "DestSchema=SCOTT",
                  "LoadType=Append",
                  "TableMaps=" + tableMaps,
                  "FieldsMaps=",
                  "LoadRowsType=",
                  "LoadRows=0",
                  "SkipRows=0",
                  "ErrorsToAllow=50",
                  "LogFile="});
}

// Twelve rows whose texts all fit the default column type of a created
// table, written by python3-dbf as a dBase III table with a memo file.
const char* const OrdersScript = R"(
import datetime, dbf, sys
t = dbf.Table(sys.argv[1] + '/orders.dbf', 'name C(20); amount N(10,2); born D; notes M', dbf_type='db3',
              codepage='cp1251')
t.open(dbf.READ_WRITE)
for i in range(1, 13):
    t.append(('Заказ %02d' % i, i * 1.25 - 5, datetime.date(2020, i, 28), 'примечание %d' % i))
t.close()
)";

// The amounts as the reader hands numbers on: no trailing zeros.
std::vector<std::string> OrdersRows() {
    std::vector<std::string> rows;
    for (int i = 1; i <= 12; ++i) {
        char amount[32];
        std::snprintf(amount, sizeof amount, "%.2f", i * 1.25 - 5);
        std::string a = amount;
        while (a.back() == '0') a.pop_back();
        if (a.back() == '.') a.pop_back();
        if (a == "-0") a = "0";
        char buf[128];
        std::snprintf(buf, sizeof buf, "Заказ %02d|%s|2020-%02d-28|примечание %d", i, a.c_str(), i, i);
        rows.push_back(buf);
    }
    return rows;
}

class TableCreationRun : public bmtest::DbfToOracleTest {
protected:
    void FillFolder() override {
        DbfToOracleTest::FillFolder();
        bmtest::WriteFile(Dir.file("orders.py"), OrdersScript);
        RunPython(Dir.file("orders.py") + " " + Folder.path().string());
    }
    std::vector<std::string> Column(const std::string& sql) { return Rows(sql); }
    std::unique_ptr<TConvertSession> Open(const std::string& text, const std::string& name = "a.ula") {
        return OpenSession(name, text);
    }
    // The executor's steps for every item: an item that fails as a whole
    // counts -1 rows and is not finished. The error texts of the row loops.
    std::string RunAll(TConvertSession& s) {
        std::string errors;
        for (int i = 0; i < s.ItemCount(); ++i) {
            try {
                s.ConfigOne(i);
            } catch (const std::exception& e) {
                errors += std::string(e.what()) + "\n";
                Converted.push_back(-1);
                continue;
            }
            auto& item = dynamic_cast<TConvertItem&>(s.ConvertItem());
            TGridDataConverter conv(&item);
            conv.Status->OnError = [&](TConvertStatus& st) { errors += st.LastError + "\n"; };
            try {
                conv.Execute();
            } catch (const std::exception& e) {
                errors += std::string(e.what()) + "\n";
                Converted.push_back(-1);
                continue;
            }
            Converted.push_back(conv.Status->ConvertedRows);
            s.AfterConvertOne(i);
        }
        return errors;
    }

    std::vector<int> Converted;
};

}  // namespace

TEST_F(TableCreationRun, MissingTablesAreCreatedAndFilled) {
    // "To Be Created" takes the source table's name, an ordinary upper-case
    // identifier once cleaned; a named pair whose table is missing is created
    // under that name.
    auto s = Open(TablesSession("orders,fp", "-1;orders;To Be Created|-1;fp;FP_COPY"));
    ASSERT_EQ(s->ItemCount(), 2);
    const std::string errors = RunAll(*s);

    // Each column gets the Oracle type of its DBF type.
    const std::vector<std::string> columns = {"NAME|NVARCHAR2", "AMOUNT|NUMBER", "BORN|DATE", "NOTES|CLOB"};
    EXPECT_EQ(Column("select COLUMN_NAME, DATA_TYPE from ALL_TAB_COLUMNS where OWNER = 'SCOTT' and "
                     "TABLE_NAME = 'ORDERS' order by COLUMN_ID"),
              columns);
    EXPECT_EQ(Column("select NAME, AMOUNT, TO_CHAR(BORN, 'YYYY-MM-DD'), NOTES from orders order by NAME"),
              OrdersRows());
    EXPECT_EQ(Column("select TABLE_NAME from USER_TABLES where lower(TABLE_NAME) = 'orders'"),
              std::vector<std::string>{"ORDERS"});
    EXPECT_EQ(Converted[0], 12);

    // The memo column holds the long memo whole.
    EXPECT_EQ(Column("select COLUMN_NAME from ALL_TAB_COLUMNS where OWNER = 'SCOTT' and TABLE_NAME = 'FP_COPY' "
                     "order by COLUMN_ID"),
              (std::vector<std::string>{"NAME", "AMOUNT", "BORN", "OK", "NOTES"}));
    EXPECT_EQ(
        Column("select NAME, AMOUNT, TO_CHAR(BORN, 'YYYY-MM-DD'), OK, length(NOTES) from FP_COPY order by OK"),
        (std::vector<std::string>{"second|-0.5|1999-12-31|0|1961", "Привет мир|1234567890123.45|2024-02-29|1|13"}));
    EXPECT_EQ(Converted[1], 2) << errors;

    // The new tables' field maps are remembered in the session, and the
    // pairs tell the tables they went to.
    auto& map = dynamic_cast<TNToNItemMapOptions&>(*s->ItemMapOptions);
    EXPECT_EQ(map.DestColumnOptions->DestNameAt(0), "ORDERS");
    EXPECT_EQ(map.DestColumnOptions->DestNameAt(1), "FP_COPY");
    EXPECT_EQ(map.Items[0].DestName, "To Be Created");
    EXPECT_EQ(map.DestColumnOptions->FieldsMaps.Value("orders"),
              "-1;NAME;NAME;;0|-1;AMOUNT;AMOUNT;;0|-1;BORN;BORN;auto detect;0|-1;NOTES;NOTES;;0");

    // Run again: the tables exist now, the stored maps apply, rows add up.
    Converted.clear();
    RunAll(*s);
    EXPECT_EQ(Converted, (std::vector<int>{12, 2}));
    EXPECT_EQ(Column("select count(*) from ORDERS").at(0), "24");
    EXPECT_EQ(Column("select count(*) from USER_TABLES where lower(TABLE_NAME) = 'orders'").at(0), "1");
}

TEST_F(TableCreationRun, ATableCreatedUnderACleanedNameIsFoundOnTheNextRun) {
    // The typed name differs from the created one in case and separators;
    // a quoted name keeps its case. The second run finds both tables.
    auto s = Open(TablesSession("orders,fp", "-1;orders;my orders|-1;fp;\"Fp Copy\""));
    std::string errors = RunAll(*s);
    EXPECT_EQ(Converted, (std::vector<int>{12, 2})) << errors;
    auto& map = dynamic_cast<TNToNItemMapOptions&>(*s->ItemMapOptions);
    EXPECT_EQ(map.DestColumnOptions->DestNameAt(0), "MY_ORDERS");
    EXPECT_EQ(map.DestColumnOptions->DestNameAt(1), "Fp Copy");
    Converted.clear();
    errors = RunAll(*s);
    EXPECT_EQ(Converted, (std::vector<int>{12, 2})) << errors;
    EXPECT_FALSE(map.DestColumnOptions->TableJustCreated);
    EXPECT_EQ(Column("select count(*) from MY_ORDERS").at(0), "24");
    EXPECT_EQ(Column("select count(*) from \"Fp Copy\"").at(0), "4");
    EXPECT_EQ(Column("select TABLE_NAME from USER_TABLES order by TABLE_NAME"),
              (std::vector<std::string>{"Fp Copy", "MY_ORDERS"}));
}

TEST_F(TableCreationRun, AnExistingTableIsNotCreatedAgain) {
    {
        TUniQuery q(Dest.GetConnection());
        q.SetSQL("create table FP_COPY (NAME VARCHAR2(20))");
        q.Execute();
    }
    auto s = Open(TablesSession("fp", "-1;fp;FP_COPY"));
    s->ConfigOne(0);
    auto& map = dynamic_cast<TNToNItemMapOptions&>(*s->ItemMapOptions);
    EXPECT_FALSE(map.DestColumnOptions->TableJustCreated);
    EXPECT_EQ(map.DestColumnOptions->CreateCommand, nullptr);
}

TEST_F(TableCreationRun, ATableThatCannotBeMadeFailsItsItemOnly) {
    // The destination refuses the name; the error is logged and the item
    // points at the missing table, so its rows fail; the next item runs.
    // A quoted name is taken as it stands, and Oracle names cannot hold a
    // double quote.
    auto s = Open(TablesSession("orders,fp", "-1;orders;\"BAD\"NAME\"|-1;fp;To Be Created"));
    const std::string errors = RunAll(*s);
    EXPECT_EQ(Converted, (std::vector<int>{-1, 2})) << errors;
    // The failure names the table, the statement and the server's reason.
    EXPECT_NE(errors.find("Table \"BAD\"NAME\" could not be created: create table "), std::string::npos) << errors;
    EXPECT_EQ(Column("select count(*) from FP").at(0), "2");
}

TEST_F(TableCreationRun, IndexStatementsRunOnceAfterTheData) {
    // DBF index tags are not in the catalogue, so the source here is an
    // Oracle table with an index, copied within the same server.
    {
        TUniQuery q(Dest.GetConnection());
        for (const char* sql :
             {"create table ORDERS (ID NUMBER(10), NAME VARCHAR2(20))", "create index IX_ORD_NAME on ORDERS (NAME)",
              "insert into ORDERS values (1, 'one')", "insert into ORDERS values (2, 'two')"}) {
            q.SetSQL(sql);
            q.Execute();
        }
    }
    TDBObjectFactory oracle{"Oracle"};
    ASSERT_TRUE(oracle.GetLogon()->LogonFromParams(
        {"oracle_username=scott", "oracle_password=tiger", "oracle_database=" + Server->connectString()}));
    SetGlobalDBObjects(&oracle, &Dest);
    std::string session = TablesSession("ORDERS", "-1;ORDERS;ORDERS_NEW");
    session.replace(session.find("SourceSchema="), 13, "SourceSchema=SCOTT");
    auto s = Open(session);
    const std::string indexed = "select INDEX_NAME, COLUMN_NAME from ALL_IND_COLUMNS where TABLE_OWNER = 'SCOTT' "
                                "and TABLE_NAME = 'ORDERS_NEW'";
    s->ConfigOne(0);
    auto& map = dynamic_cast<TNToNItemMapOptions&>(*s->ItemMapOptions);
    EXPECT_TRUE(map.DestColumnOptions->TableJustCreated);
    EXPECT_TRUE(Column(indexed).empty());
    auto& item = dynamic_cast<TConvertItem&>(s->ConvertItem());
    TGridDataConverter conv(&item);
    conv.Execute();
    EXPECT_EQ(conv.Status->ConvertedRows, 2);
    EXPECT_TRUE(Column(indexed).empty());
    s->AfterConvertOne(0);
    const std::vector<std::string> made = {"IX_ORD_NAME_ORDERS_NEW|NAME"};
    EXPECT_EQ(Column(indexed), made);
    EXPECT_EQ(Column("select ID, NAME from ORDERS_NEW order by ID"), (std::vector<std::string>{"1|one", "2|two"}));
    // Finishing the item again runs nothing twice.
    EXPECT_NO_THROW(s->AfterConvertOne(0));
    EXPECT_EQ(Column(indexed), made);
}

TEST_F(TableCreationRun, AQuerySourceCreatesItsTableFromTheResultTypes) {
    auto s = Open(Lines({"[Load]", "ConvertType=QueryToTable", "SourceType=Query", "DestType=Table",
                         "SourceStoreType=", "Columns=", "MapColumns=0", "Sql=select NAME, AMOUNT, BORN from orders",
                         "DestSchema=SCOTT", "DestTable=", "LoadType=0", "SaveToSqlFile=", "SqlToSqlEncoding=",
                         "DestFields=", "LoadRowsType=", "LoadRows=0", "SkipRows=0", "ErrorsToAllow=50", "LogFile="}),
                  "q.ulq");
    auto& src = *s->SourceSetOptions->SourceOptions;
    src.PrepareConvert();
    // A DBF N(10,2) column is an FMTBcd field, which has no row of its own in the
    // Oracle map and takes the "unknown" one.
    EXPECT_EQ(src.TableStruct->GetFieldTypeNames(),
              (std::vector<std::string>{"NAME=ftString", "AMOUNT=ftFMTBcd", "BORN=ftDate"}));
    TTableItemMapDestColumnOptions options;
    // The name is cleaned for the destination kind; no statements wait.
    EXPECT_EQ(options.CreateDestTable({&src, "SCOTT", "Q new"}), "Q_NEW");
    EXPECT_FALSE(options.IndexesPending);
    EXPECT_EQ(Column("select COLUMN_NAME, DATA_TYPE from ALL_TAB_COLUMNS where OWNER = 'SCOTT' and "
                     "TABLE_NAME = 'Q_NEW' order by COLUMN_ID"),
              (std::vector<std::string>{"NAME|VARCHAR2", "AMOUNT|VARCHAR2", "BORN|DATE"}));
}

TEST_F(TableCreationRun, ATableToTableTargetNamedInAnotherCaseIsFilledUnderTheCatalogueSpelling) {
    // A table created earlier as a quoted lower-case name; the session names
    // it in upper case.
    Exec("create table \"fp_old\" (NAME NVARCHAR2(40), BORN DATE)");
    auto s = Open(Lines({"[Load]",
                         "ConvertType=TableToTable",
                         "SourceType=Table",
                         "DestType=Table",
                         "SourceStoreType=",
                         "Columns=1|3",
                         "MapColumns=1",
                         "SourceSchema=",
                         "ShowViews=0",
                         "SourceTable=fp",
                         "SelectedFields=NAME,BORN",
                         "DestSchema=SCOTT",
                         "DestTable=FP_OLD",
                         "LoadType=0",
                         "SaveToSqlFile=",
                         "SqlToSqlEncoding=",
                         "DestFields=NAME;;;|BORN;;yyyy-mm-dd;",
                         "LoadRowsType=",
                         "LoadRows=0",
                         "SkipRows=0",
                         "ErrorsToAllow=0",
                         "LogFile="}),
                  "t.uld");
    const std::string errors = RunAll(*s);
    EXPECT_EQ(Converted, std::vector<int>{2}) << errors;
    EXPECT_EQ(Column("select NAME, TO_CHAR(BORN, 'YYYY-MM-DD') from \"fp_old\" order by BORN"),
              (std::vector<std::string>{"second|1999-12-31", "Привет мир|2024-02-29"}));
    EXPECT_EQ(Column("select TABLE_NAME from USER_TABLES"), std::vector<std::string>{"fp_old"});
}
