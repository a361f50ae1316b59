// Session files of all four convert types against a DBF folder written by
// python3-dbf (source) and the Oracle test server (destination): loaded,
// prepared for a conversion, described and saved again byte for byte.
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "db/UDBReader.h"
#include "db/UDBWriter.h"
#include "db/USqlWriter.h"
#include "session/UConvertSession.h"
#include "session/UDestOptions.h"
#include "session/UItemMapOptions.h"
#include "session/USourceOptions.h"
#include "session/USourceSetChoiceOptions.h"
#include "session/USourceSetOptions.h"
#include "SessionTestSupport.h"
#include "support/DbfToOracleTest.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using sessiontest::ErrorOf;
using sessiontest::Lines;

namespace {

// Run-time keys that every session text ends with. Saved files are compared byte for byte, so
// their order and values must match what a save writes.
const std::vector<std::string> RunKeys = {"LoadRowsType=", "LoadRows=0", "SkipRows=0", "ErrorsToAllow=50", "LogFile="};

// Each given line and each run key is ended with CRLF, the line ending a saved session uses.
std::string Session(std::initializer_list<std::string> lines) {
    std::string text = Lines(lines);
    for (const std::string& k : RunKeys) text += k + "\r\n";
    return text;
}

// Columns holds 1-based positions: 1|3 picks NAME and BORN, indices 0 and 2. LoadType=2 reads back
// as "Update". Each DestFields entry is name;type;format;null value, so "-" is NAME's null value
// and BORN's format is to be detected from the sample.
const std::string TableSession =
    Session({"[Load]", "ConvertType=TableToTable", "SourceType=Table", "DestType=Table",
             "SourceStoreType=", "Columns=1|3", "MapColumns=1", "SourceSchema=", "ShowViews=0", "SourceTable=db3",
             "SelectedFields=NAME,BORN", "DestSchema=SCOTT", "DestTable=ORDERS_COPY", "LoadType=2", "UpdateKey=NAME",
             "SaveToSqlFile=", "SqlToSqlEncoding=", "DestFields=NAME;VARCHAR2;;-|BORN;DATE;Auto Detect;"});

// "{<br>}" in Sql stands for a line break. A non-empty SaveToSqlFile makes the destination write a
// SQL file rather than the database.
const std::string QuerySession =
    Session({"[Load]", "ConvertType=QueryToTable", "SourceType=Query", "DestType=Table",
             "SourceStoreType=", "Columns=", "MapColumns=0", "Sql=select NAME, BORN{<br>}from db3;", "DestSchema=SCOTT",
             "DestTable=ORDERS_COPY", "LoadType=0", "SaveToSqlFile=/tmp/orders.sql", "SqlToSqlEncoding=UTF-8",
             "DestFields=NAME;VARCHAR2;;|BORN;DATE;yyyy-mm-dd;"});

// Two selected source tables, clp and fp, go into one destination table. SourceTable names the
// item whose column choice is stored.
const std::string SimilarSession =
    Session({"[Load]", "ConvertType=TableSetToTable", "SourceType=TableSet", "DestType=Table",
             "SourceStoreType=", "SourceSchema=", "ShowViews=0", "SelectedItems=clp,fp", "Columns=1|3", "MapColumns=1",
             "SourceTable=clp", "SelectedFields=NAME,BORN", "DestSchema=SCOTT", "DestTable=ORDERS_COPY", "LoadType=1",
             "SaveToSqlFile=", "SqlToSqlEncoding=", "DestFields=NAME;VARCHAR2;;|BORN;DATE;Auto Detect;"});

// TableMaps entries are flag;source;destination, and "To Be Created" as destination asks for a new
// table. FieldsMaps keeps one field map per source table, here db3, with entries
// flag;source;destination;format;last flag.
const std::string TablesSession =
    Session({"[Load]", "ConvertType=TableSetToTableSet", "SourceType=TableSet", "DestType=TableSet",
             "SourceStoreType=", "SourceSchema=", "ShowViews=0", "SelectedItems=db3,clp", "Columns=", "MapColumns=0",
             "SourceTable=db3", "SelectedFields=", "DestSchema=SCOTT", "LoadType=Append",
             "TableMaps=-1;db3;ORDERS_COPY|-1;clp;To Be Created",
             "FieldsMaps=db3=-1;NAME;NAME;;0|0;AMOUNT;;;0|-1;BORN;BORN;yyyy-mm-dd;0|0;OK;;;0|0;NOTES;;;0"});

// Runs the sessions against the DBF folder and the Oracle destination the base fixture sets up.
class OptionsOnDatabases : public bmtest::DbfToOracleTest {
protected:
    void SetUp() override {
        DbfToOracleTest::SetUp();
        // When the base fixture skipped or failed, the table is not created, so the tests' table
        // checks only run against a live destination.
        if (IsSkipped() || HasFatalFailure()) return;
        // Three columns: AllFieldNames counts all three, while only the mapped NAME and BORN
        // become FieldNames.
        Exec("create table ORDERS_COPY (NAME VARCHAR2(20), AMOUNT NUMBER(19,2), BORN DATE)");
    }

    std::unique_ptr<TConvertSession> Open(const std::string& name, const std::string& text) {
        return OpenSession(name, text);
    }
    // Saved into a new file and over its own file: the text it was read from.
    void ExpectStable(TConvertSession& s, const std::string& text) {
        // A fresh file with the session's own extension, so the first save does not start from
        // existing content.
        const std::string b = Dir.file("again." + s.DefaultExt);
        s.SaveToFile(b);
        EXPECT_EQ(bmtest::ReadFile(b), text) << s.ConvertTypeOptions->ConvertType;
        // Saving over the file the session was read from must give the same bytes as saving to a
        // new file.
        s.SaveToFile(s.FileName);
        EXPECT_EQ(bmtest::ReadFile(s.FileName), text) << s.ConvertTypeOptions->ConvertType;
        // Reopening the copy must produce a session equal to the one in memory, so a save loses
        // nothing that Equals compares.
        EXPECT_TRUE(Factory.OpenSessionFile(b)->Equals(s));
    }
};

// Keeps only the listed column indices of each row, in the listed order. Each index must be below
// every row's size, since r[c] is not checked.
TSampleRows Project(const TSampleRows& rows, const std::vector<int>& columns) {
    TSampleRows out;
    for (const auto& r : rows) {
        std::vector<std::string> p;
        for (int c : columns) p.push_back(r[c]);
        out.push_back(p);
    }
    return out;
}

}  // namespace

TEST_F(OptionsOnDatabases, TableToTable) {
    auto s = Open("a.uld", TableSession);
    auto& src = dynamic_cast<TTableSourceOptions&>(*s->SourceSetOptions->SourceOptions);
    // ColumnNames lists all five DBF columns, even though SelectedFields names only two.
    EXPECT_EQ(src.ColumnNames, (std::vector<std::string>{"NAME", "AMOUNT", "BORN", "OK", "NOTES"}));
    ASSERT_EQ(src.SampleRows.size(), 2u);
    EXPECT_EQ(src.SampleRows[0][0], "Привет мир");
    EXPECT_EQ(src.SampleRows[1][2], "1999-12-31");
    ExpectStable(*s, TableSession);

    // PrepareConvert turns Columns=1|3 into indices {0, 2} and builds a SELECT with each name in
    // double quotes.
    src.PrepareConvert();
    EXPECT_EQ(src.SelectedColumns, (std::vector<int>{0, 2}));
    EXPECT_EQ(src.DataReader().Statement, "select \"NAME\",\"BORN\" from \"db3\"");
    EXPECT_EQ(src.TableStruct->FieldNames, (std::vector<std::string>{"NAME", "BORN"}));
    EXPECT_TRUE(src.TableStruct->IsDateField("BORN"));

    auto& dest = dynamic_cast<TTableDestOptions&>(*s->DestSetOptions->DestOptions);
    // The numeric LoadType 2 is carried through as the text "Update" into both the options and the
    // table structure.
    dest.PrepareConvert();
    EXPECT_EQ(dest.TableOptions->LoadType, "Update");
    EXPECT_EQ(dest.TableStruct->LoadType, "Update");
    EXPECT_EQ(dest.TableStruct->UpdateKey, "NAME");
    EXPECT_EQ(dest.TableStruct->FieldNames, (std::vector<std::string>{"NAME", "BORN"}));
    EXPECT_EQ(dest.TableStruct->AllFieldNames.size(), 3u);
    EXPECT_EQ(dest.TableStruct->NullValues.Value("NAME"), "-");
    EXPECT_EQ(dest.DataWriter, static_cast<TObject*>(dest.DBWriter.get()));
    // BORN's format is "Auto Detect", so a sample is needed. Projecting columns {0, 2} puts
    // "1999-12-31" in column 1, from which yyyy-mm-dd is learned.
    ASSERT_TRUE(dest.TableStruct->NeedsSample());
    dest.TableStruct->ReadSourceSample(Project(src.SampleRows, src.SelectedColumns));
    EXPECT_EQ(dest.TableStruct->DateFormats.Value("BORN"), "yyyy-mm-dd");

    const std::string described = s->SourceSetOptions->Describe();
    EXPECT_NE(described.find("Source:DB: " + Folder.path().string() + ", Table: db3"), std::string::npos) << described;
    EXPECT_NE(described.find("BORN=ftDate"), std::string::npos) << described;
    EXPECT_NE(s->DestSetOptions->Describe().find("BORN=DATE"), std::string::npos);
}

TEST_F(OptionsOnDatabases, QueryToTable) {
    auto s = Open("a.ulq", QuerySession);
    auto& src = dynamic_cast<TQuerySourceOptions&>(*s->SourceSetOptions->SourceOptions);
    EXPECT_EQ(src.ColumnNames, (std::vector<std::string>{"NAME", "BORN"}));
    EXPECT_EQ(src.SampleRows.size(), 2u);
    ExpectStable(*s, QuerySession);
    src.PrepareConvert();
    // The "{<br>}" marker is now CRLF and the trailing semicolon is gone from the statement sent
    // to the database.
    EXPECT_EQ(src.DataReader().Statement, "select NAME, BORN\r\nfrom db3");
    EXPECT_EQ(src.TableStruct->GetFieldTypeNames(), (std::vector<std::string>{"NAME=ftString", "BORN=ftDate"}));
    auto& dest = dynamic_cast<TTableDestOptions&>(*s->DestSetOptions->DestOptions);
    dest.PrepareConvert();
    // SaveToSqlFile is set, so the SQL writer is chosen over the database writer and receives the
    // mapped field names.
    EXPECT_TRUE(dest.WritesSqlFile);
    EXPECT_EQ(dest.DataWriter, static_cast<TObject*>(dest.SqlWriter.get()));
    EXPECT_EQ(dest.SqlWriter->GetFieldNames(), (std::vector<std::string>{"NAME", "BORN"}));
}

TEST_F(OptionsOnDatabases, SimilarTablesToOneTable) {
    auto s = Open("a.uls", SimilarSession);
    EXPECT_EQ(s->ItemCount(), 2);
    ExpectStable(*s, SimilarSession);
    auto& src = *s->SourceSetOptions->SourceOptions;
    // ConfigItem(1) switches the source to the second selected table, fp. The column choice from
    // Columns=1|3 stays {0, 2}, and a fresh sample is read.
    s->ItemMapOptions->ConfigItem(1);
    EXPECT_EQ(src.GetItemName(), "fp");
    EXPECT_EQ(src.SelectedColumns, (std::vector<int>{0, 2}));  // the choice carries over
    EXPECT_EQ(src.SampleRows.size(), 2u);
    // Item 1 is the last of two, so the shared destination knows the run ends after it.
    EXPECT_TRUE(s->DestSetOptions->DestOptions->IsLastItem);
}

TEST_F(OptionsOnDatabases, TablesToTables) {
    auto s = Open("a.ula", TablesSession);
    EXPECT_EQ(s->ItemCount(), 2);
    ExpectStable(*s, TablesSession);
    auto& src = *s->SourceSetOptions->SourceOptions;
    auto& dest = dynamic_cast<TTableDestOptions&>(*s->DestSetOptions->DestOptions);
    // Item 0 applies db3's FieldsMaps: the entries flagged -1 are NAME and BORN, giving columns
    // {0, 2}. BORN, destination field 1, takes the stored yyyy-mm-dd format.
    s->ItemMapOptions->ConfigItem(0);
    EXPECT_EQ(src.GetItemName(), "db3");
    EXPECT_EQ(src.SelectedColumns, (std::vector<int>{0, 2}));
    EXPECT_EQ(dest.GetItemName(), "ORDERS_COPY");
    EXPECT_EQ(dest.TableOptions->LoadType, "Append");
    EXPECT_EQ(dest.FieldNames, (std::vector<std::string>{"NAME", "BORN"}));
    EXPECT_EQ(dest.FieldFormat(1), "yyyy-mm-dd");
    EXPECT_EQ(s->DestSetOptions->GetDestDescription(), "SCOTT");

    // The second table is to be created: it gets every source column, pairing
    // by position, and its field map is remembered.
    auto& map = dynamic_cast<TNToNItemMapOptions&>(*s->ItemMapOptions);
    TTableCreateRequest asked;
    // ConfigItem calls this for a destination named "To Be Created". It records the request,
    // creates the table and returns the name actually used, which the item map then reports.
    map.DestColumnOptions->CreateTable = [&](const TTableCreateRequest& r) {
        asked = r;
        TUniQuery q(Dest.GetConnection());
        q.SetSQL("create table \"clp\" (NAME VARCHAR2(20), AMOUNT NUMBER, BORN DATE, OK VARCHAR2(1), NOTES CLOB)");
        q.Execute();
        return std::string("clp");
    };
    EXPECT_EQ(map.DestColumnOptions->DestNameAt(1), "To Be Created");
    s->ItemMapOptions->ConfigItem(1);
    // The pair names the table the run created; the other pair is as chosen.
    EXPECT_EQ(map.DestColumnOptions->DestNameAt(1), "clp");
    EXPECT_EQ(map.DestColumnOptions->DestNameAt(0), "ORDERS_COPY");
    // The stored map keeps "To Be Created", so a saved session still asks for creation. Only
    // DestNameAt reports the created name.
    EXPECT_EQ(map.Items[1].DestName, "To Be Created");
    EXPECT_EQ(asked.DestName, "clp");
    EXPECT_EQ(asked.DestSchema, "SCOTT");
    EXPECT_EQ(asked.Source, &src);
    EXPECT_TRUE(map.DestColumnOptions->TableJustCreated);
    EXPECT_EQ(dest.GetItemName(), "clp");
    EXPECT_EQ(dest.TableStruct->FieldNames.size(), 5u);
    // A created table takes every source column. The field map stored under clp pairs them by
    // position, and BORN, a DATE column, gets "auto detect".
    EXPECT_EQ(src.SelectedColumns, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(map.DestColumnOptions->FieldsMaps.Value("clp"),
              "-1;NAME;NAME;;0|-1;AMOUNT;AMOUNT;;0|-1;BORN;BORN;auto detect;0|-1;OK;OK;;0|-1;NOTES;NOTES;;0");
    // The next time the table exists and the stored map applies.
    s->ItemMapOptions->ConfigItem(1);
    EXPECT_FALSE(map.DestColumnOptions->TableJustCreated);
    EXPECT_EQ(dest.FieldNames.size(), 5u);
    EXPECT_EQ(dest.FieldFormat(2), "auto detect");
}

TEST_F(OptionsOnDatabases, VanishedTablesAndColumns) {
    std::string gone = TableSession;
    // 15 is the length of "SourceTable=db3". A table missing from the source database makes
    // opening the session fail.
    gone.replace(gone.find("SourceTable=db3"), 15, "SourceTable=GONE");
    EXPECT_NE(ErrorOf([&] { Open("gone.uld", gone); }), "(no error)");

    std::string wide = TableSession;
    // Position 9 lies beyond the five columns, so PrepareConvert falls back to all of them,
    // {0..4}.
    wide.replace(wide.find("Columns=1|3"), 11, "Columns=1|9");
    auto s = Open("wide.uld", wide);
    auto& src = *s->SourceSetOptions->SourceOptions;
    src.PrepareConvert();
    EXPECT_EQ(src.SelectedColumns, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(OptionsOnDatabases, SourceReaderFeedsTheDestinationWriter) {
    auto s = Open("a.uld", TableSession);
    auto& src = dynamic_cast<TTableSourceOptions&>(*s->SourceSetOptions->SourceOptions);
    src.PrepareConvert();
    auto& dest = dynamic_cast<TTableDestOptions&>(*s->DestSetOptions->DestOptions);
    dest.PrepareConvert();
    dest.TableStruct->ReadSourceSample(Project(src.SampleRows, src.SelectedColumns));
    // The destination table is empty, so Append inserts the rows where the session's Update would
    // match none.
    dest.TableStruct->LoadType = "Append";

    TDataReader* reader = src.GetDataReader();
    EXPECT_EQ(reader, static_cast<TDataReader*>(src.DBReader.get()));
    EXPECT_EQ(reader->GetSourceDesc(), "From Table: db3");
    reader->Open();
    reader->GotoIndex(1);
    EXPECT_EQ(reader->GetRecordCount(), 2);
    // dest.DataWriter is a TObject pointer, so a cast to TDataWriter is needed before the write
    // calls. BeforeWork and AfterWork bracket the records.
    auto* writer = dynamic_cast<TDataWriter*>(dest.DataWriter);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->ClassName(), "TOracleWriter");
    writer->BeforeWork();
    for (; reader->HasNext(); reader->Next()) {
        writer->StartRecord();
        // Fields are copied by position: reader field i goes to writer field i, both in NAME, BORN
        // order.
        for (int i = 0; i < reader->GetFieldCount(); ++i) writer->SetValue(i, reader->GetValue(i));
        writer->Write();
    }
    writer->AfterWork();
    reader->Close();

    TUniQuery q(Dest.GetConnection());
    // Ordering by BORN puts the 1999 row first, whatever order the rows were read in.
    q.SetSQL("select NAME, TO_CHAR(BORN, 'YYYY-MM-DD') from ORDERS_COPY order by BORN");
    q.Open();
    std::vector<std::string> rows;
    for (; !q.Eof(); q.Next()) rows.push_back(q.Field(0).AsString() + "|" + q.Field(1).AsString());
    EXPECT_EQ(rows, (std::vector<std::string>{"second|1999-12-31", "Привет мир|2024-02-29"}));
}

TEST_F(OptionsOnDatabases, AQuerySourceWithSomeColumnsHandsOutAColumnWindow) {
    auto s = Open("a.ulq", QuerySession);
    auto& src = dynamic_cast<TQuerySourceOptions&>(*s->SourceSetOptions->SourceOptions);
    src.PrepareConvert();
    // With no column subset, the source hands out its database reader itself.
    TDataReader* all = src.GetDataReader();
    EXPECT_EQ(all, static_cast<TDataReader*>(src.DBReader.get()));
    // Choosing only column 1 makes GetDataReader return the adapter's reader. That reader shows
    // one field, BORN, whose field 0 is source column 1.
    src.SelectedColumns = {1};
    TDataReader* reader = src.GetDataReader();
    ASSERT_EQ(reader, static_cast<TDataReader*>(src.ReaderAdapter.Reader.get()));
    reader->Open();
    EXPECT_EQ(reader->GetSourceDesc(), "From Query: select NAME, BORN\r\nfrom db3");
    EXPECT_EQ(reader->GetFieldCount(), 1);
    EXPECT_EQ(reader->GetFieldName(0), "BORN");
    std::vector<std::string> values;
    for (; reader->HasNext(); reader->Next()) values.push_back(reader->GetValue(0));
    EXPECT_EQ(values, (std::vector<std::string>{"2024-02-29", "1999-12-31"}));
    reader->Close();
}
