// A tables-to-tables session file whose pairs say "To Be Created", run item
// by item the way the executor does (ConfigOne, the row loop,
// AfterConvertOne) from a python3-dbf folder into the Oracle test server: the
// missing tables are created from the source tables' catalogue descriptions,
// their index statements run after the data, and the rows arrive exactly.
#include "app/UBrindlemoor.h"
#include "app/UDBGlobalStore.h"
#include "app/UDBObjectFactory.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "db/UDBDictionary.h"
#include "db/UDBLogon.h"
#include "engine/UConvertItem.h"
#include "engine/UGridDataConverter.h"
#include "oracle/UOraProvider.h"
#include "session/UConvertSession.h"
#include "session/UDEViDISessionObjectFactory.h"
#include "session/UItemMapOptions.h"
#include "SessionTestSupport.h"
#include "support/OracleTestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using sessiontest::Lines;

namespace {

std::string TablesSession(const std::string& tableMaps) {
    return Lines({"[Load]", "ConvertType=TableSetToTableSet", "SourceType=TableSet", "DestType=TableSet",
                  "SourceStoreType=", "SourceSchema=", "ShowViews=0", "SelectedItems=db3,fp", "Columns=",
                  "MapColumns=0", "SourceTable=db3", "SelectedFields=", "DestSchema=SCOTT", "LoadType=Append",
                  "TableMaps=" + tableMaps, "FieldsMaps=", "LoadRowsType=", "LoadRows=0", "SkipRows=0",
                  "ErrorsToAllow=50", "LogFile="});
}

class TableCreationRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitProductClasses();
        RegisterOracleProvider();
    }
    void SetUp() override {
        BM_REQUIRE_ORACLE_TEST_SERVER();
        if (std::system("/usr/bin/python3 -c 'import dbf, dbfread' > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "python3-dbf and python3-dbfread are needed to write the DBF folder";
        const std::string cmd = "/usr/bin/python3 " + bmtest::SourceDir() + "/tests/dbf/pydbf_fixture.py make " +
                                Folder.path().string() + " > /dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        Server = std::make_unique<bmtest::OracleTestServer>();
        ASSERT_TRUE(Source.GetLogon()->LogonFromParams({"dbf_database=" + Folder.path().string()}));
        ASSERT_TRUE(Dest.GetLogon()->LogonFromParams({"oracle_username=scott", "oracle_password=tiger",
                                                      "oracle_database=" + Server->connectString()}));
        SetGlobalDBObjects(&Source, &Dest);
    }
    void TearDown() override { SetGlobalDBObjects(nullptr, nullptr); }

    std::vector<std::string> Column(const std::string& sql) {
        TUniQuery q(Dest.GetConnection());
        q.SetSQL(sql);
        q.Open();
        std::vector<std::string> rows;
        for (; !q.Eof(); q.Next()) {
            std::string row;
            for (size_t i = 0; i < q.FieldCount(); ++i) row += (i ? "|" : "") + q.Field(i).AsString();
            rows.push_back(row);
        }
        return rows;
    }
    std::unique_ptr<TConvertSession> Open(const std::string& text) {
        const std::string f = Dir.file("a.ula");
        bmtest::WriteFile(f, text);
        return Factory.OpenSessionFile(f);
    }
    // The executor's steps for every item; the error texts of the row loops.
    std::string RunAll(TConvertSession& s) {
        std::string errors;
        for (int i = 0; i < s.ItemCount(); ++i) {
            s.ConfigOne(i);
            auto& item = dynamic_cast<TConvertItem&>(s.ConvertItem());
            TGridDataConverter conv(&item);
            conv.Status->OnError = [&](TConvertStatus& st) { errors += st.LastError + "\n"; };
            conv.Execute();
            Converted.push_back(conv.Status->ConvertedRows);
            s.AfterConvertOne(i);
        }
        return errors;
    }

    bmtest::TempDir Folder;
    bmtest::TempDir Dir;
    std::unique_ptr<bmtest::OracleTestServer> Server;
    TDBObjectFactory Source{"DBF"};
    TDBObjectFactory Dest{"Oracle"};
    TDEViDISessionObjectFactory Factory;
    std::vector<int> Converted;
};

}  // namespace

TEST_F(TableCreationRun, MissingTablesAreCreatedAndFilled) {
    // A pair whose destination is named and missing is created too.
    auto s = Open(TablesSession("-1;db3;To Be Created|-1;fp;FP_COPY"));
    ASSERT_EQ(s->ItemCount(), 2);
    EXPECT_EQ(RunAll(*s), "");
    EXPECT_EQ(Converted, (std::vector<int>{2, 2}));

    for (const std::string table : {"db3", "FP_COPY"}) {
        EXPECT_EQ(Column("select COLUMN_NAME from ALL_TAB_COLUMNS where OWNER = 'SCOTT' and TABLE_NAME = '" + table +
                         "' order by COLUMN_ID"),
                  (std::vector<std::string>{"NAME", "AMOUNT", "BORN", "OK", "NOTES"}))
            << table;
        EXPECT_EQ(Column("select NAME, TO_CHAR(BORN, 'YYYY-MM-DD') from \"" + table + "\" order by NAME"),
                  (std::vector<std::string>{"second|1999-12-31", "Привет мир|2024-02-29"}))
            << table;
    }
    // The new table's field map is remembered in the session.
    auto& map = dynamic_cast<TNToNItemMapOptions&>(*s->ItemMapOptions);
    EXPECT_EQ(map.DestColumnOptions->FieldsMaps.Value("fp").substr(0, 16), "-1;NAME;NAME;;0|");
}

TEST_F(TableCreationRun, AnExistingTableIsNotCreatedAgain) {
    {
        TUniQuery q(Dest.GetConnection());
        q.SetSQL("create table FP_COPY (NAME VARCHAR2(20))");
        q.Execute();
    }
    auto s = Open(TablesSession("-1;fp;FP_COPY"));
    s->ConfigOne(0);
    auto& map = dynamic_cast<TNToNItemMapOptions&>(*s->ItemMapOptions);
    EXPECT_FALSE(map.DestColumnOptions->TableJustCreated);
    EXPECT_EQ(map.DestColumnOptions->CreateCommand, nullptr);
}

TEST_F(TableCreationRun, IndexStatementsRunOnceAfterTheData) {
    // The source table carries an index; the copy gets it only after its rows
    // are in, and finishing a later item that created nothing runs nothing.
    {
        TUniQuery q(Source.GetConnection());
        q.SetSQL("create index IX_NAME on fp (NAME)");
        q.Execute();
    }
    ASSERT_FALSE(Source.GetDictionary()->GetTableInfo("", "fp")->IndexColumns.Empty());
    auto s = Open(TablesSession("-1;fp;To Be Created"));
    s->ConfigOne(0);
    const std::string indexes =
        "select INDEX_NAME, COLUMN_NAME from ALL_IND_COLUMNS where TABLE_OWNER = 'SCOTT' and TABLE_NAME = 'fp'";
    EXPECT_TRUE(Column(indexes).empty());
    auto& item = dynamic_cast<TConvertItem&>(s->ConvertItem());
    TGridDataConverter conv(&item);
    conv.Execute();
    EXPECT_EQ(conv.Status->ConvertedRows, 2);
    EXPECT_TRUE(Column(indexes).empty());
    s->AfterConvertOne(0);
    const std::vector<std::string> made = Column(indexes);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NE(made[0].find("|NAME"), std::string::npos) << made[0];
    EXPECT_NO_THROW(s->AfterConvertOne(0));
    EXPECT_EQ(Column(indexes).size(), 1u);
}
