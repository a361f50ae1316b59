// A DBF folder as the destination of a tables-to-tables session whose pairs
// say "To Be Created", run item by item the way the executor does: the
// missing tables are made by the DBF engine (Visual FoxPro tables when the
// logon recognises formats), and the rows arrive exactly, as python3-dbfread
// reads them. Sources: a DBF folder written by python3-dbf, and an Oracle
// table on the Oracle test server.
#include "dal/UUniQuery.h"
#include "engine/UConvertItem.h"
#include "engine/UGridDataConverter.h"
#include "session/UConvertSession.h"
#include "SessionTestSupport.h"
#include "support/DbfToOracleTest.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using sessiontest::Lines;

namespace {

// The source schema is empty for a DBF folder and "SCOTT" for an Oracle source; DestSchema stays
// empty because the target is a folder, and ErrorsToAllow=0 lets no row error pass.
std::string TablesSession(const std::string& items, const std::string& tableMaps, const std::string& sourceSchema) {
    return Lines({"[Load]",
                  "ConvertType=TableSetToTableSet",
                  "SourceType=TableSet",
                  "DestType=TableSet",
                  "SourceStoreType=",
                  "SourceSchema=" + sourceSchema,
                  "ShowViews=0",
                  "SelectedItems=" + items,
                  "Columns=",
                  "MapColumns=0",
                  "SourceTable=",
                  "SelectedFields=",
                  "DestSchema=",
                  "LoadType=Append",
                  "TableMaps=" + tableMaps,
                  "FieldsMaps=",
                  "LoadRowsType=",
                  "LoadRows=0",
                  "SkipRows=0",
                  "ErrorsToAllow=0",
                  "LogFile="});
}

// The target is a second DBF factory over the temp folder Target; each test logs on its own source
// and then makes the sides global.
class DbfTargetRun : public bmtest::DbfToOracleTest {
protected:
    // Keeps SetUp from logging on Source and Dest, so a test can pick an Oracle source or a DBF
    // source itself.
    bool LogOnAtSetUp() const override { return false; }

    // The target's code page is Cyrillic ANSI, the same text encoding that TargetRows asks dbfread
    // to read with (cp1251).
    void LogOnDbfTarget() {
        ASSERT_TRUE(DbfDest.GetLogon()->LogonFromParams(
            {"dbf_database=" + Target.path().string(), "dbf_codepage=dpCyrillicANSI"}));
    }

    // One try block per item, so an exception from ConfigOne, Execute or AfterConvertOne records
    // -1 and its message, and the next item still runs.
    std::string RunAll(TConvertSession& s) {
        std::string errors;
        for (int i = 0; i < s.ItemCount(); ++i) {
            try {
                s.ConfigOne(i);
                auto& item = dynamic_cast<TConvertItem&>(s.ConvertItem());
                TGridDataConverter conv(&item);
                // Each row error's text is gathered as well, so the assertions can print it.
                conv.Status->OnError = [&](TConvertStatus& st) { errors += st.LastError + "\n"; };
                conv.Execute();
                Converted.push_back(conv.Status->ConvertedRows);
                s.AfterConvertOne(i);
            } catch (const std::exception& e) {
                errors += std::string(e.what()) + "\n";
                Converted.push_back(-1);
            }
        }
        return errors;
    }

    // The records of a target table as dbfread reads them (it reads Visual
    // FoxPro varchar fields whole, padding and length byte included, so texts
    // are checked as prefixes here and exactly through the engine).
    std::vector<std::string> TargetRows(const std::string& file) {
        // Runs the fixture script in dbfread mode on one file; stderr is merged in, so a read
        // failure turns up as a line instead of vanishing.
        std::istringstream in(bmtest::CommandOutput("/usr/bin/python3 " + bmtest::SourceDir() +
                                                    "/tests/dbf/pydbf_fixture.py dbfread '" + file + "' cp1251 2>&1"));
        std::vector<std::string> out;
        std::string line;
        // Empty lines are dropped, so the count of lines is the count of records.
        while (std::getline(in, line))
            if (!line.empty()) out.push_back(line);
        return out;
    }

    // The target folder, whose path LogOnDbfTarget hands to the DBF logon.
    bmtest::TempDir Target;
    TDBObjectFactory DbfDest{"DBF"};
    std::vector<int> Converted;
};

}  // namespace

TEST_F(DbfTargetRun, DbfTablesAreCreatedInADbfFolder) {
    // The source folder must be logged on here because LogOnAtSetUp returns false.
    ASSERT_TRUE(Source.GetLogon()->LogonFromParams({"dbf_database=" + Folder.path().string()}));
    LogOnDbfTarget();
    SetGlobalDBObjects(&Source, &DbfDest);
    // "To Be Created" takes the source name, so the first pair writes fp.DBF, while the second
    // pair names its own file, DB3_COPY.DBF.
    auto s = OpenSession("a.ula", TablesSession("fp,db3", "-1;fp;To Be Created|-1;db3;DB3_COPY", ""));
    const std::string errors = RunAll(*s);
    EXPECT_EQ(Converted, (std::vector<int>{2, 2})) << errors;
    for (const char* name : {"fp.DBF", "DB3_COPY.DBF"}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> rows = TargetRows(Target.file(name));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_NE(rows[0].find("\"NAME\": \"Привет мир"), std::string::npos) << rows[0];
        EXPECT_NE(rows[0].find("1234567890123.45"), std::string::npos) << rows[0];
        EXPECT_NE(rows[0].find("\"NOTES\": \"Мемо текст ёЁ\""), std::string::npos) << rows[0];
        EXPECT_NE(rows[1].find("\"NAME\": \"second"), std::string::npos) << rows[1];
        EXPECT_NE(rows[1].find("\"AMOUNT\": -0.5"), std::string::npos) << rows[1];
        EXPECT_NE(rows[1].find("\"BORN\": \"1999-12-31\""), std::string::npos) << rows[1];
    }
    // Exactly, through a fresh connection to the target folder.
    DbfDest.GetConnection()->Close();
    DbfDest.GetConnection()->Open();
    // The source rows as texts; both target tables must match them value for value, Cyrillic text
    // and memo included.
    const std::vector<std::string> source =
        bmtest::QueryRows(*Source.GetConnection(), "select name, amount, born, ok, notes from fp order by name", "");
    EXPECT_EQ(
        bmtest::QueryRows(*DbfDest.GetConnection(), "select name, amount, born, ok, notes from fp order by name", ""),
        source);
    EXPECT_EQ(bmtest::QueryRows(*DbfDest.GetConnection(),
                                "select name, amount, born, ok, notes from DB3_COPY order by name", ""),
              source);
}

TEST_F(DbfTargetRun, AnOracleTableBecomesADbfTable) {
    // Replaces the server that SetUp started with a fresh one, whose address the Dest logon then
    // uses.
    Server = std::make_unique<bmtest::OracleTestServer>();
    ASSERT_TRUE(Dest.GetLogon()->LogonFromParams(
        {"oracle_username=scott", "oracle_password=tiger", "oracle_database=" + Server->connectString()}));
    // CLOB and DATE columns, plus a second row whose note and date are null.
    Exec("create table ORDERS (ID NUMBER(10), NAME VARCHAR2(20), NOTE CLOB, BORN DATE)");
    Exec("insert into ORDERS values (1, 'one', 'a long note', TO_DATE('2024-02-29', 'YYYY-MM-DD'))");
    Exec("insert into ORDERS values (2, 'zwei', null, null)");
    LogOnDbfTarget();
    SetGlobalDBObjects(&Dest, &DbfDest);
    // The source schema is SCOTT, and "To Be Created" yields ORDERS.DBF in the target folder.
    auto s = OpenSession("o.ula", TablesSession("ORDERS", "-1;ORDERS;To Be Created", "SCOTT"));
    const std::string errors = RunAll(*s);
    EXPECT_EQ(Converted, (std::vector<int>{2})) << errors;
    const std::vector<std::string> rows = TargetRows(Target.file("ORDERS.DBF"));
    ASSERT_EQ(rows.size(), 2u) << errors;
    EXPECT_NE(rows[0].find("\"NAME\": \"one"), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find("\"NOTE\": \"a long note\""), std::string::npos) << rows[0];
    EXPECT_NE(rows[1].find("\"NAME\": \"zwei"), std::string::npos) << rows[1];
    DbfDest.GetConnection()->Close();
    DbfDest.GetConnection()->Open();
    // The date arrives with its time part, as "2024-02-29 00:00:00".
    EXPECT_EQ(
        bmtest::QueryRows(*DbfDest.GetConnection(), "select ID, NAME, NOTE, BORN from ORDERS order by ID", "<null>"),
        (std::vector<std::string>{"1|one|a long note|2024-02-29 00:00:00",
                                  "2|zwei||"}));  // values travel as texts: null arrives empty
}
