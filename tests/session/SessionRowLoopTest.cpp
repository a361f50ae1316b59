// A session file run through its convert item and the row loop: a DBF folder
// written by python3-dbf into the Oracle test server, read back with plain
// queries; one value too long for its column goes to the bad-record file;
// with "SaveToSqlFile" the statements go into the file instead.
#include "engine/UConvertItem.h"
#include "engine/UGridDataConverter.h"
#include "session/UConvertSession.h"
#include "SessionTestSupport.h"
#include "support/DbfToOracleTest.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using sessiontest::Lines;

namespace {

// Builds a single-table session that copies NAME and BORN from the source table "db3" into
// SCOTT.ORDERS_COPY. The load type and error allowance vary between tests.
std::string TableSession(const std::string& loadType, int errorsToAllow) {
    return Lines({"[Load]",
                  "ConvertType=TableToTable",
                  "SourceType=Table",
                  "DestType=Table",
                  "SourceStoreType=",
                  "Columns=1|3",
                  "MapColumns=1",
                  "SourceSchema=",
                  "ShowViews=0",
                  "SourceTable=db3",
                  "SelectedFields=NAME,BORN",
                  "DestSchema=SCOTT",
                  "DestTable=ORDERS_COPY",
                  "LoadType=" + loadType,
                  "SaveToSqlFile=",
                  "SqlToSqlEncoding=",
                  "DestFields=NAME;VARCHAR2;;|BORN;DATE;Auto Detect;",
                  "LoadRowsType=",
                  "LoadRows=0",
                  "SkipRows=0",
                  "ErrorsToAllow=" + std::to_string(errorsToAllow),
                  "LogFile="});
}

// Runs against a fixture that prepares the source tables and the destination database. Each test
// creates ORDERS_COPY itself, with the column sizes it needs.
class SessionRowLoop : public bmtest::DbfToOracleTest {
protected:
    using DbfToOracleTest::Rows;
    // Returns the copied rows as "NAME|date" sorted by BORN. A row with a null date gives an empty
    // date part, as in "old|".
    std::vector<std::string> Rows() {
        return DbfToOracleTest::Rows("select NAME, TO_CHAR(BORN, 'YYYY-MM-DD') from ORDERS_COPY order by BORN");
    }
    std::unique_ptr<TConvertSession> Open(const std::string& text) { return OpenSession("a.uld", text); }
};

}  // namespace

// With load type "1" the existing "old" row is gone after the run, and both source rows arrive
// with their text and dates intact.
TEST_F(SessionRowLoop, TableToTableRowsArriveExactly) {
    Exec("create table ORDERS_COPY (NAME VARCHAR2(20), BORN DATE)");
    Exec("insert into ORDERS_COPY values ('old', null)");
    auto s = Open(TableSession("1", 50));
    s->ConfigOne(0);
    auto& item = dynamic_cast<TConvertItem&>(s->ConvertItem());
    // The converter runs the row loop for the convert item that `ConfigOne(0)` built from the
    // session.
    TGridDataConverter conv(&item);
    std::string errors;
    // Collects every error message, so that a failed count shows why.
    conv.Status->OnError = [&](TConvertStatus& st) { errors += st.LastError + "\n"; };
    conv.Execute();
    EXPECT_EQ(conv.Status->ErrorCount, 0) << errors;
    EXPECT_EQ(conv.Status->TotalRows, 2);
    EXPECT_EQ(conv.Status->ConvertedRows, 2);
    EXPECT_EQ(conv.Status->SourceDesc, "From Table: db3");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"second|1999-12-31", "Привет мир|2024-02-29"}));
}

TEST_F(SessionRowLoop, ATooLongValueIsCountedAndTheOtherRowArrives) {
    // NAME is only 8 wide, so the longer name fails. With an allowance of 50 the run goes on and
    // the other row is stored.
    Exec("create table ORDERS_COPY (NAME VARCHAR2(8), BORN DATE)");
    auto s = Open(TableSession("0", 50));
    s->ConfigOne(0);
    auto& item = dynamic_cast<TConvertItem&>(s->ConvertItem());
    TGridDataConverter conv(&item);
    conv.Execute();
    EXPECT_EQ(conv.Status->ErrorCount, 1);
    EXPECT_EQ(conv.Status->ConvertedRows, 1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"second|1999-12-31"}));
    const std::string bad = item.BadFileCreator->FileName;
    ASSERT_FALSE(bad.empty());
    // The failed row goes to the bad-record file as quoted, comma-separated values with a CR LF
    // line end.
    EXPECT_EQ(bmtest::ReadFile(bad), "\xEF\xBB\xBF\"Привет мир\",\"2024-02-29\"\r\n");
    EXPECT_EQ(conv.Status->LastError, "On record index 3, Please see the Bad File: " + bad + ".");
    // The bad-record file is written outside the test folder, so it is removed here.
    std::remove(bad.c_str());
}

// With `SaveToSqlFile` set, the converter writes statements to that file and leaves the table
// untouched, so only "old" remains. The folder "out" does not exist beforehand.
TEST_F(SessionRowLoop, ASqlFileReceivesTheStatementsAndTheTableNoRow) {
    Exec("create table ORDERS_COPY (NAME VARCHAR2(20), BORN DATE)");
    Exec("insert into ORDERS_COPY values ('old', null)");
    std::string text = TableSession("1", 50);
    const std::string sql = Dir.file("out/orders.sql");
    // "SaveToSqlFile=" is 14 characters and "SqlToSqlEncoding=" is 17, so only the keys, whose
    // values are empty, are replaced.
    text.replace(text.find("SaveToSqlFile="), 14, "SaveToSqlFile=" + sql);
    text.replace(text.find("SqlToSqlEncoding="), 17, "SqlToSqlEncoding=UTF-8");
    auto s = Open(text);
    s->ConfigOne(0);
    auto& item = dynamic_cast<TConvertItem&>(s->ConvertItem());
    TGridDataConverter conv(&item);
    conv.Execute();
    EXPECT_EQ(conv.Status->ErrorCount, 0);
    EXPECT_EQ(conv.Status->ConvertedRows, 2);
    EXPECT_EQ(conv.Status->DestDesc, "To File: " + sql);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"old|"}));
    EXPECT_EQ(bmtest::ReadFile(sql), "delete from \"SCOTT\".\"ORDERS_COPY\";\r\n"
                                     "insert into \"SCOTT\".\"ORDERS_COPY\" (\"NAME\",\"BORN\") \r\n"
                                     "  values ('Привет мир',to_date('2024-02-29','YYYY-MM-DD')) ;\r\n"
                                     "insert into \"SCOTT\".\"ORDERS_COPY\" (\"NAME\",\"BORN\") \r\n"
                                     "  values ('second',to_date('1999-12-31','YYYY-MM-DD')) ;\r\n");
    // The file's statements, run by the server, give the rows the database
    // writer would have stored.
    const std::string file = bmtest::ReadFile(sql);
    // Splits the file at each ";\r\n" and runs each statement without its terminator, moving 3
    // characters past it. Running the delete first removes "old", leaving only the two inserted
    // rows.
    for (size_t start = 0, end; (end = file.find(";\r\n", start)) != std::string::npos; start = end + 3)
        Exec(file.substr(start, end - start));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"second|1999-12-31", "Привет мир|2024-02-29"}));
}
