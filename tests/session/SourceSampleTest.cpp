// The source options' sample of a large table: taken through the reader's
// OpenFirst, at most 10 rows in source order, without walking the rest of the
// table; a table on a dialect that limits rows is asked for 10 rows only.
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "db/UUniDBReader.h"
#include "session/UConvertSession.h"
#include "session/USourceOptions.h"
#include "session/USourceSetOptions.h"
#include "SessionTestSupport.h"
#include "support/DbfToOracleTest.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using sessiontest::Lines;

namespace {

// Far more rows than the 10 of a sample, so a reader that walked the whole table would show it in
// RecordCount, while the conversion at the end must still count all 3000.
const int BigRows = 3000;

// Called with the folder and a row count, it writes big.dbf as a dBase III table whose row i holds
// id i, name "row i" and born 2000-01-01 plus i days.
const char* const BigScript = R"(
import datetime, dbf, sys
t = dbf.Table(sys.argv[1] + '/big.dbf', 'id N(6,0); name C(12); born D', dbf_type='db3')
t.open(dbf.READ_WRITE)
for i in range(1, int(sys.argv[2]) + 1):
    t.append((i, 'row %d' % i, datetime.date(2000, 1, 1) + datetime.timedelta(days=i)))
t.close()
)";

// Puts the source lines between a "[Load]" header and fixed destination lines for SCOTT.T, joined
// by Lines.
std::string Session(const std::string& sourceLines) {
    return Lines({"[Load]", sourceLines, "DestSchema=SCOTT", "DestTable=T", "LoadType=0",
                  "SaveToSqlFile=", "SqlToSqlEncoding=", "DestFields=", "LoadRowsType=", "LoadRows=0", "SkipRows=0",
                  "ErrorsToAllow=50", "LogFile="});
}

// The schema is empty for the DBF folder and "SCOTT" for the Oracle table; the last key,
// SelectedFields, is left empty.
std::string TableSource(const std::string& schema, const std::string& table) {
    return "ConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\nSourceStoreType=\r\nColumns=\r\n"
           "MapColumns=0\r\nSourceSchema=" +
           schema + "\r\nShowViews=0\r\nSourceTable=" + table + "\r\nSelectedFields=";
}

class SourceSample : public bmtest::DbfToOracleTest {
protected:
    // Replaces the default fixture, so the folder holds big.dbf alone, written with BigRows rows.
    void FillFolder() override {
        bmtest::WriteFile(Dir.file("big.py"), BigScript);
        RunPython(Dir.file("big.py") + " " + Folder.path().string() + " " + std::to_string(BigRows));
    }
    std::unique_ptr<TConvertSession> Open(const std::string& text) { return OpenSession("a.uld", text); }
    // Both the sample and the conversion go through DBReader; a reader of another kind throws, so
    // the test errors instead of dereferencing null.
    static TUniDBReader& ReaderOf(TSourceOptions& src) {
        auto* reader = dynamic_cast<TUniDBReader*>(src.DBReader.get());
        if (!reader) throw std::runtime_error("the source options made no database reader");
        return *reader;
    }
};

// The expected sample as texts; for i = 3 the row is {"3", "row 3", "2000-01-04"}, and n = 10 ends
// at 2000-01-11.
TSampleRows FirstRows(int n) {
    TSampleRows rows;
    for (int i = 1; i <= n; ++i) {
        char born[16];
        const int day = 1 + i;  // 2000-01-01 + i days, within January for i <= 30
        std::snprintf(born, sizeof born, "2000-01-%02d", day);
        rows.push_back({std::to_string(i), "row " + std::to_string(i), born});
    }
    return rows;
}

}  // namespace

TEST_F(SourceSample, ADBFTableIsSampledByItsFirstTenRowsOnly) {
    auto s = Open(Session(TableSource("", "big")));
    auto& src = *s->SourceSetOptions->SourceOptions;
    EXPECT_EQ(src.ColumnNames, (std::vector<std::string>{"ID", "NAME", "BORN"}));
    // Exactly the first ten rows, in the order the script appended them.
    EXPECT_EQ(src.SampleRows, FirstRows(10));
    TUniDBReader& reader = ReaderOf(src);
    // The DBF dialect leaves the statement as it is; the sample stops
    // reading after its tenth row.
    EXPECT_EQ(reader.SQL, "select * from \"big\"");
    // Ten records fetched out of 3000 and the query closed again, which is how the sample shows it
    // stopped early.
    EXPECT_EQ(reader.Query->RecordCount(), 10);
    EXPECT_FALSE(reader.Query->Active());

    // The conversion reads the whole table through the same reader.
    src.PrepareConvert();
    // The reader comes back open over the full statement; the loop counts from index 1 until
    // HasNext is false.
    TDataReader* r = src.GetDataReader();
    r->Open();
    int n = 0;
    for (r->GotoIndex(1); r->HasNext(); r->Next()) ++n;
    r->Close();
    // All 3000 rows, so sampling left no 10-row limit on the reader the conversion uses.
    EXPECT_EQ(n, BigRows);
}

TEST_F(SourceSample, AQuerySampleStopsAfterTenRowsToo) {
    auto s = Open(Session("ConvertType=QueryToTable\r\nSourceType=Query\r\nDestType=Table\r\nSourceStoreType=\r\n"
                          "Columns=\r\nMapColumns=0\r\nSql=select ID, NAME from big where ID > 5"));
    auto& src = *s->SourceSetOptions->SourceOptions;
    EXPECT_EQ(src.ColumnNames, (std::vector<std::string>{"ID", "NAME"}));
    // An assertion, so front() and back() below never run on an empty vector.
    ASSERT_EQ(src.SampleRows.size(), 10u);
    // With ID > 5 the first sampled row is 6 and the tenth is 15.
    EXPECT_EQ(src.SampleRows.front(), (std::vector<std::string>{"6", "row 6"}));
    EXPECT_EQ(src.SampleRows.back(), (std::vector<std::string>{"15", "row 15"}));
    EXPECT_EQ(ReaderOf(src).Query->RecordCount(), 10);
}

TEST_F(SourceSample, AnOracleTableIsAskedForTenRows) {
    {
        // Forty rows, more than the sample takes, committed so that the second logon below sees
        // them.
        TUniQuery q(Dest.GetConnection());
        q.SetSQL("create table BIG (ID NUMBER(6), NAME VARCHAR2(12))");
        q.Execute();
        for (int i = 1; i <= 40; ++i) {
            q.SetSQL("insert into BIG values (" + std::to_string(i) + ", 'row " + std::to_string(i) + "')");
            q.Execute();
        }
        q.SetSQL("commit");
        q.Execute();
    }
    // A second Oracle factory on the same server becomes the source side, with Dest still the
    // target.
    TDBObjectFactory oracle{"Oracle"};
    ASSERT_TRUE(oracle.GetLogon()->LogonFromParams(
        {"oracle_username=scott", "oracle_password=tiger", "oracle_database=" + Server->connectString()}));
    SetGlobalDBObjects(&oracle, &Dest);
    auto s = Open(Session(TableSource("SCOTT", "BIG")));
    auto& src = *s->SourceSetOptions->SourceOptions;
    EXPECT_EQ(src.ColumnNames, (std::vector<std::string>{"ID", "NAME"}));
    TUniDBReader& reader = ReaderOf(src);
    ASSERT_EQ(src.SampleRows.size(), 10u);
    // The Oracle dialect appends the ROWNUM limit to the sample statement.
    EXPECT_EQ(reader.SQL, "select * from \"SCOTT\".\"BIG\" where ROWNUM <= 10");
    EXPECT_EQ(reader.Query->RecordCount(), 10);
    // The conversion's statement is set afresh, without the limit.
    src.PrepareConvert();
    src.GetDataReader();
    // The statement now names the columns, quoted, and has no ROWNUM clause.
    EXPECT_EQ(reader.SQL, "select \"ID\",\"NAME\" from \"SCOTT\".\"BIG\"");
}
