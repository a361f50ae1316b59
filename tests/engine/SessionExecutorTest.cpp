// Whole sessions run by the session executor from python3-dbf tables into the
// Oracle test server: the report lines, outcomes and summary of one item,
// several items with a failing one, a stop in the middle, "Struct Only", and
// the batch report of each item.
#include "engine/UBatchOutputer.h"
#include "engine/UConvertSessionExecutor.h"
#include "engine/UGridDataConverter.h"
#include "engine/ULogConvertOutputer.h"
#include "session/UConvertSession.h"
#include "support/DbfToOracleTest.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Joins the lines into session-file text, ending each line with CR LF.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

// A table-set-to-table session that copies NAME and BORN of each comma-separated item into
// SCOTT.ORDERS_COPY, allowing 50 errors; loadType fills LoadType and is "0" by default.
std::string SimilarSession(const std::string& items, const std::string& loadType = "0") {
    return Lines({"[Load]", "ConvertType=TableSetToTable", "SourceType=TableSet", "DestType=Table",
                  "SourceStoreType=", "SourceSchema=", "ShowViews=0", "SelectedItems=" + items, "Columns=1|3",
                  "MapColumns=1", "SourceTable=db3", "SelectedFields=NAME,BORN", "DestSchema=SCOTT",
                  "DestTable=ORDERS_COPY", "LoadType=" + loadType, "SaveToSqlFile=", "SqlToSqlEncoding=",
                  "DestFields=NAME;VARCHAR2;;|BORN;DATE;Auto Detect;", "ErrorsToAllow=50"});
}

// The log outputer with every line kept in memory as well.
class TRecordingOutputer : public TLogConvertOutputer {
public:
    // Every output line in the order it was produced, also passed on to the log outputer.
    std::vector<std::string> Lines;
    void Output(const std::string& text) override {
        Lines.push_back(text);
        TLogConvertOutputer::Output(text);
    }
    bool Has(const std::string& line) const { return std::find(Lines.begin(), Lines.end(), line) != Lines.end(); }
    // Returns Lines.size() when the line is absent, so the ASSERT_LT that follows fails instead of
    // indexing past the end.
    size_t IndexOf(const std::string& line) const {
        return static_cast<size_t>(std::find(Lines.begin(), Lines.end(), line) - Lines.begin());
    }
};

// Records each batch call as a short text, so tests can check their order and arguments.
class TRecordingBatch : public TBatchOutputer {
public:
    std::vector<std::string> Calls;
    void SetItemName(const std::string& n) override { Calls.push_back("name " + n); }
    void SetStatus(const std::string& s) override { Calls.push_back("status " + s); }
    void SetCount(int64_t r) override { Calls.push_back("count " + std::to_string(r)); }
    void SetDest(const std::string& d) override { Calls.push_back("dest " + d); }
    void Start() override { Calls.push_back("start"); }
    void SetItemCount(int64_t c) override { Calls.push_back("items " + std::to_string(c)); }
    void Finish(int64_t t) override { Calls.push_back("finish " + std::to_string(t)); }
    void Message(const std::string& m) override { Calls.push_back("message " + m); }
};

class SessionExecutor : public bmtest::DbfToOracleTest {
protected:
    void SetUp() override {
        DbfToOracleTest::SetUp();
        // The base SetUp may skip for a missing server or tool; returning here keeps the table
        // from being created.
        if (IsSkipped() || HasFatalFailure()) return;
        Exec("create table ORDERS_COPY (NAME VARCHAR2(20), BORN DATE)");
        Out.LogFileName = Dir.file("run.log");
    }

    // The count comes back as text in the single cell of the first row.
    int64_t Count() { return std::stoll(Rows("select count(*) from ORDERS_COPY").at(0)); }
    std::unique_ptr<TConvertSession> Open(const std::string& text, const std::string& name = "a.uls") {
        return OpenSession(name, text);
    }
    // Session, outputer and command-line mode are set before every Execute, and its result is
    // returned as is.
    bool Run(TConvertSession& s) {
        Exe.SetSession(&s);
        Exe.SetOutputer(&Out);
        Exe.SetCommandLineMode(true);
        return Exe.Execute();
    }

    TConvertSessionExecutor Exe;
    TRecordingOutputer Out;
};

}  // namespace

// One item: "Start Convert" comes first, the total line comes just before "End Convert", a
// per-item line starts with the row count and elapsed time, and the multi-table summary is left
// out.
TEST_F(SessionExecutor, OneItemReportsItsRowsWithoutTheSummary) {
    auto s = Open(SimilarSession("db3"));
    ASSERT_TRUE(Run(*s));
    EXPECT_EQ(Exe.Outcomes, (std::vector<std::string>{"Success"}));
    EXPECT_EQ(Exe.TotalConverted, 2);
    EXPECT_EQ(Count(), 2);
    ASSERT_GE(Out.Lines.size(), 3u) << ::testing::PrintToString(Out.Lines);
    EXPECT_EQ(Out.Lines.front(), "Start Convert");
    EXPECT_EQ(Out.Lines[Out.Lines.size() - 2], "Total Convert Records: 2");
    EXPECT_EQ(Out.Lines.back(), "End Convert");
    EXPECT_TRUE(std::any_of(Out.Lines.begin(), Out.Lines.end(), [](const std::string& l) {
        return l.rfind("2 records    Elapsed: ", 0) == 0;
    })) << ::testing::PrintToString(Out.Lines);
    EXPECT_FALSE(Out.Has("Total 1 tables"));
    // The same lines, timestamped, in the log file.
    const std::string log = bmtest::ReadFile(Out.LogFileName);
    // In the log file, each line follows a bracketed prefix.
    EXPECT_NE(log.find("] Total Convert Records: 2\r\n"), std::string::npos) << log;
    EXPECT_TRUE(Exe.AllSucceeded());
}

// The missing table "nosuch" fails while db3 and fp bring two rows each, giving a total of 4; the
// summary block follows "Total 3 tables" line by line and names the failed item.
TEST_F(SessionExecutor, AFailingItemIsContainedAndSummarised) {
    auto s = Open(SimilarSession("db3,nosuch,fp"));
    TRecordingBatch batch;
    Exe.SetBatchOutputer(&batch);
    ASSERT_TRUE(Run(*s));
    EXPECT_EQ(Exe.Outcomes, (std::vector<std::string>{"Success", "Failed", "Success"}));
    EXPECT_EQ(Exe.TotalConverted, 4);
    EXPECT_EQ(Count(), 4);
    EXPECT_TRUE(Out.Has("Convert Failed")) << ::testing::PrintToString(Out.Lines);
    const size_t total = Out.IndexOf("Total 3 tables");
    ASSERT_LT(total + 5, Out.Lines.size()) << ::testing::PrintToString(Out.Lines);
    // The failed item is counted as converted too, so three tables are counted here.
    EXPECT_EQ(Out.Lines[total + 1], "Converted 3 tables");
    EXPECT_EQ(Out.Lines[total + 2], "Succeeded 2 tables");
    EXPECT_EQ(Out.Lines[total + 3], "Failed (partly) 1 tables");
    EXPECT_EQ(Out.Lines[total + 4], "Failed (partly) tables:");
    EXPECT_NE(Out.Lines[total + 5].find("nosuch"), std::string::npos) << Out.Lines[total + 5];
    EXPECT_FALSE(Exe.AllSucceeded());
    ASSERT_GE(batch.Calls.size(), 3u);
    EXPECT_EQ(batch.Calls[0], "start");
    EXPECT_EQ(batch.Calls[1], "items 3");
    EXPECT_EQ(batch.Calls.back(), "finish 4");
    EXPECT_NE(std::find(batch.Calls.begin(), batch.Calls.end(), "status Failed"), batch.Calls.end());
    // Each of the two successful items reports a count of 2 to the batch outputer.
    EXPECT_EQ(std::count(batch.Calls.begin(), batch.Calls.end(), "count 2"), 2);
}

// The callback count runs across items, and db3 has two rows, so the third call falls within the
// second item; the third item never runs, and three rows reach the table.
TEST_F(SessionExecutor, StopDuringTheSecondItemSkipsTheThird) {
    auto s = Open(SimilarSession("db3,clp,fp"));
    int rows = 0;
    Exe.Converter->ProcessMessages = [&] {
        if (++rows == 3) Exe.Stop();
    };
    ASSERT_TRUE(Run(*s));
    EXPECT_EQ(Exe.Outcomes, (std::vector<std::string>{"Success", "Partly"}));
    EXPECT_TRUE(Out.Has("Stopped"));
    EXPECT_TRUE(Out.Has("Converted 2 tables")) << ::testing::PrintToString(Out.Lines);
    EXPECT_TRUE(Out.Has("Failed (partly) 1 tables"));
    EXPECT_EQ(Count(), 3);
    // The stop request is cleared once the run ends, so the next Run on the same executor goes
    // through all three items.
    EXPECT_FALSE(Exe.StopRequested);
    // A new run starts unstopped.
    Exe.Converter->ProcessMessages = nullptr;
    Out.Lines.clear();
    ASSERT_TRUE(Run(*s));
    EXPECT_EQ(Exe.Outcomes, (std::vector<std::string>{"Success", "Success", "Success"}));
}

// "Struct Only" maps db3 and clp onto ORDERS_COPY, and both items succeed without moving any row.
TEST_F(SessionExecutor, StructOnlyRunsNoRowsAndSucceeds) {
    const std::string text = Lines(
        {"[Load]", "ConvertType=TableSetToTableSet", "SourceType=TableSet", "DestType=TableSet",
         "SourceStoreType=", "SourceSchema=", "ShowViews=0", "SelectedItems=db3,clp", "Columns=", "MapColumns=0",
         "SourceTable=db3", "SelectedFields=", "DestSchema=SCOTT", "LoadType=Struct Only",
         "TableMaps=-1;db3;ORDERS_COPY|-1;clp;ORDERS_COPY",
         "FieldsMaps=db3=-1;NAME;NAME;;0|-1;BORN;BORN;yyyy-mm-dd;0,clp=-1;NAME;NAME;;0|-1;BORN;BORN;yyyy-mm-dd;0"});
    auto s = Open(text, "a.ula");
    ASSERT_TRUE(Run(*s));
    EXPECT_EQ(Exe.Outcomes, (std::vector<std::string>{"Success", "Success"})) << ::testing::PrintToString(Out.Lines);
    EXPECT_EQ(Exe.TotalConverted, 0);
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(Out.Has("Total Convert Records: 0"));
}

// The factory builds the executor and log outputer, and passes the log file name through
// unchanged.
TEST_F(SessionExecutor, MadeByNameThroughTheSessionFactory) {
    auto exe = Factory.NewExecutor();
    EXPECT_NE(dynamic_cast<TConvertSessionExecutor*>(exe.get()), nullptr);
    auto out = Factory.NewLogOutputer("a.uld", Dir.file("x.log"));
    auto* log = dynamic_cast<TLogConvertOutputer*>(out.get());
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->LogFileName, Dir.file("x.log"));
}
