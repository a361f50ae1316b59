// Rows sent to Oracle in arrays end exactly as rows sent one by one: every
// case runs with an array size of 1 (one execution per row), 4 and the
// default, against the Oracle test server, and the target rows, bad-record
// file, counters, error texts, stop reason, log lines and commit points must
// be the same each time.
#include "core/UClassRegistry.h"
#include "core/ULogger.h"
#include "core/UMemoryLogAppender.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "db/UOracleDateFormatParser.h"
#include "engine/UConvertItem.h"
#include "engine/UGridDataConverter.h"
#include "engine/UOracleDBHelper.h"
#include "engine/UOracleWriter.h"
#include "oracle/UOraProvider.h"
#include "session/UConvertSession.h"
#include "support/OracleTestDb.h"
#include "support/OracleTestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

namespace fs = std::filesystem;

namespace {

// Rows 1..Rows of (ID, NAME, AMT, D); Override replaces single values.
class TCaseReader : public TDataReader {
public:
    // Generates Rows rows, numbered from 1, as Pos. Pos and RowIndex advance together.
    BM_CLASS_NAME(TCaseReader)
    int Rows = 0;
    // 4 columns, or 5 to add NOTES at index 4.
    int Columns = 4;
    // Keyed by (row, column index); takes precedence over the generated value.
    std::map<std::pair<int, int>, std::string> Override;
    std::string BadFile;
    int Pos = 1;
    // Resets to row 1, so each run reads the same rows from the start.
    void Open() override { Pos = 1, RowIndex = 1; }
    void Close() override {}
    // Moves forward only, one row at a time.
    void GotoIndex(int index) override {
        while (RowIndex < index) Next();
    }
    bool HasNext() override { return Pos <= Rows; }
    void Next() override { ++Pos, ++RowIndex; }
    std::string GetFieldName(int index) override {
        static const char* names[] = {"ID", "NAME", "AMT", "D", "NOTES"};
        return names[index];
    }
    std::string GetValue(int index) override {
        auto it = Override.find({Pos, index});
        if (it != Override.end()) return it->second;
        switch (index) {
            case 0: return std::to_string(Pos);
            case 1: return "n" + std::to_string(Pos);
            case 2: return std::to_string(Pos) + ".5";
            // Every tenth row gets a long memo: row 10 gets 100000 'x' characters. Other rows get
            // "memo N".
            case 4: return Pos % 10 == 0 ? std::string(Pos * 10000, 'x') : "memo " + std::to_string(Pos);
            // The day is Pos%28+1, padded with a zero: row 9 gives 2024-01-10 and row 28 gives
            // 2024-01-01.
            default: return "2024-01-" + std::string(Pos % 28 + 1 < 10 ? "0" : "") + std::to_string(Pos % 28 + 1);
        }
    }
    int GetRecordCount() override { return Rows; }
    int GetFieldCount() override { return Columns; }
    std::string GetSourceDesc() override { return "From cases"; }
    std::string GetBadFileName() override { return BadFile; }
};

// The constructor points the item's options at its own RowsSel and Misc, so values set on those
// later take effect. Prepare attaches the given reader and writer.
class TCaseItem : public TConvertItem {
public:
    TDataReader* Reader = nullptr;
    TDataWriter* Writer = nullptr;
    TConvertRowsSelectOptions RowsSel;
    TConvertMiscOptions Misc;
    TCaseItem() { SetOptions(nullptr, nullptr, &RowsSel, &Misc); }
    void Prepare() override {
        DataReader = Reader;
        DataWriter = Writer;
        ConfigDataReaderWithConvertRowsSelectOptions();
    }
};

// What one run leaves behind; ExpectSame compares all of it except Executions.
struct Outcome {
    std::vector<std::string> Target;
    std::string BadFile;
    int64_t ErrorCount = 0, ConvertedRows = 0, TotalRows = 0;
    std::string StopReason, LastError;
    std::vector<std::string> Errors;  // LastError at each OnError
    std::vector<std::string> Log;
    std::vector<std::string> Seen;  // what a second session saw during the run
    int64_t RecordsInLoop = 0;
    std::string CurrentStep;
    int64_t Executions = 0;  // differs by array size; not compared
};

// Used for failure messages. It prints the counters, target rows, bad file, errors, log and Seen.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    os << "errors " << o.ErrorCount << ", converted " << o.ConvertedRows << ", total " << o.TotalRows << ", stop '"
       << o.StopReason << "'\ntarget:";
    for (const auto& r : o.Target) os << " [" << r << "]";
    os << "\nbad: " << o.BadFile << "\nerror texts:";
    for (const auto& e : o.Errors) os << "\n  " << e;
    os << "\nlog:";
    for (const auto& l : o.Log) os << "\n  " << l;
    os << "\nseen:";
    for (const auto& s : o.Seen) os << " " << s;
    return os;
}

struct Case {
    std::string Name;
    int Rows = 30;
    // row -> "dup", "long", "num", "date", "null"; "nodate" (an empty date),
    // "bigmemo" (a memo beyond 4000 bytes), "widename" (a 5000-byte name),
    // "shaped" ("long" with an amount the writer binds in another form)
    std::map<int, std::string> Fail;
    // Passed to ErrorsToAllow.
    int Allow = 0;
    std::string LoadType = "Append";
    bool Clob = false;
    int StopAt = 0;          // Stop after this row
    int KillAt = 0;          // the server goes away after this row
    // When Load is non-zero, the run uses a "Part" selection with SkipRows = Skip and LoadRows =
    // Load.
    int Skip = 0, Load = 0;  // a row window when Load is set
};

// One Oracle test server and two sessions. Conn does the setup and the writing; Other reads from
// outside, so Seen and Target show only what Conn has committed.
class ArrayRun {
public:
    bmtest::TempDir Dir;
    bmtest::OracleTestServer Server{bmtest::OracleTestServer::Options{}};
    TUniConnection Conn, Other;

    // Registration is guarded because several ArrayRun objects can be built in one process.
    ArrayRun() {
        if (!IsClassRegistered("UOracleDBHelper.TOracleDBHelper"))
            RegisterClassType<TOracleDBHelper>("UOracleDBHelper");
        if (!IsClassRegistered("UOracleDateFormatParser.TOracleDateFormatParser"))
            RegisterClassType<TOracleDateFormatParser>("UOracleDateFormatParser");
        RegisterOracleProvider();
        Open(Conn);
        Open(Other);
    }
    void Open(TUniConnection& c) { bmtest::OpenOracle(c, Server); }
    void Exec(const std::string& sql) { bmtest::ExecSql(Conn, sql); }
    std::vector<std::string> Rows(TUniConnection& c, const std::string& sql) { return bmtest::QueryRows(c, sql); }

    // Rebuilds table T, seeds it, runs one conversion with the given array size and gathers the
    // Outcome.
    Outcome Run(const Case& c, int arraySize) {
        try {
            // The first run finds no table, so a failing DROP is ignored.
            Exec("DROP TABLE T");
        } catch (const std::exception&) {
        }
        Exec(
            std::string(
                "CREATE TABLE T (ID NUMBER(10) NOT NULL CONSTRAINT T_PK PRIMARY KEY, NAME VARCHAR2(8), AMT NUMBER(10,2), "
                "D DATE") +
            (c.Clob ? ", NOTES CLOB)" : ")"));
        // Row 9999 is always present. "dup" rows reuse ID 9999 to violate T_PK, and the seed row
        // is why an Append target has converted rows + 1.
        Exec("INSERT INTO T (ID, NAME) VALUES (9999, 'old')");
        // Update and Upsert get IDs 1, 4, 7 and so on already present. For 30 rows that is 10 rows
        // named 'was'.
        if (c.LoadType == "Update" || c.LoadType == "Upsert")
            for (int i = 1; i <= c.Rows; i += 3)
                Exec("INSERT INTO T (ID, NAME) VALUES (" + std::to_string(i) + ", 'was')");
        TCaseReader reader;
        reader.Rows = c.Rows;
        reader.Columns = c.Clob ? 5 : 4;
        reader.BadFile = (Dir.path() / "t_bad.csv").string();
        // Removes the previous run's bad file, so BadFile reflects this run only.
        fs::remove(reader.BadFile);
        // Each failure kind breaks one column. "much too long" is 13 characters against
        // VARCHAR2(8), "12x" is not a number, "2024-13-45" is not a date, and an empty ID meets
        // NOT NULL.
        for (const auto& [row, kind] : c.Fail) {
            if (kind == "dup") reader.Override[{row, 0}] = "9999";
            if (kind == "null") reader.Override[{row, 0}] = "";
            if (kind == "long") reader.Override[{row, 1}] = "much too long";
            if (kind == "num") reader.Override[{row, 2}] = "12x";
            if (kind == "date") reader.Override[{row, 3}] = "2024-13-45";
            if (kind == "nodate") reader.Override[{row, 3}] = "";
            if (kind == "bigmemo") {
                std::string memo;
                while (memo.size() < 5000) memo += "l'\xC3\xA9t\xC3\xA9 \xE2\x82\xAC" + std::to_string(row) + "\r\n";
                reader.Override[{row, 4}] = memo;
            }
            if (kind == "widename") reader.Override[{row, 1}] = std::string(5000, 'w');
            if (kind == "shaped") {
                // Fails for its name; its amount is bound as another text.
                reader.Override[{row, 1}] = "much too long";
                // Row 3 gets the amount "(3.25)".
                reader.Override[{row, 2}] = "(" + std::to_string(row) + ".25)";
            }
        }
        TDBTableStruct st;
        st.SetDBType("Oracle");
        st.TableName = "T";
        st.LoadType = c.LoadType;
        st.UpdateKey = "ID";
        st.FieldNames = {"ID", "NAME", "AMT", "D"};
        st.FieldTypes = {{"ID", TFieldType::ftInteger},
                         {"NAME", TFieldType::ftString},
                         {"AMT", TFieldType::ftFloat},
                         {"D", TFieldType::ftDateTime}};
        // Replaces the whole field list, so NOTES comes fifth, matching reader column 4.
        if (c.Clob) {
            st.FieldNames = {"ID", "NAME", "AMT", "D", "NOTES"};
            st.FieldTypes["NOTES"] = TFieldType::ftOraClob;
        }
        TOracleWriter writer;
        // The array size is the only setting that differs between the runs being compared.
        writer.ArraySize = arraySize;
        writer.SetConnection(&Conn);
        writer.SetTableStruct(&st);
        TCaseItem item;
        item.Reader = &reader;
        item.Writer = &writer;
        item.Misc.ErrorsToAllow = c.Allow;
        if (c.Load) {
            item.RowsSel.LoadRowsType = "Part";
            item.RowsSel.SkipRows = c.Skip;
            item.RowsSel.LoadRows = c.Load;
        }
        TGridDataConverter conv{&item};
        Outcome out;
        // Records LastError at each error, in order, so the error texts are compared one by one.
        conv.Status->OnError = [&](TConvertStatus& s) { out.Errors.push_back(s.LastError); };
        // Called per row. At indices 999, 1000, 1999 and 2000 it counts, from the other session,
        // the rows visible there. It also stops the conversion or the server at StopAt or KillAt.
        conv.ProcessMessages = [&] {
            const int i = conv.CurrentIndex();
            // ID < 9999 leaves out the seed row.
            if (i == 999 || i == 1000 || i == 1999 || i == 2000)
                out.Seen.push_back(std::to_string(i) + ":" +
                                   Rows(Other, "SELECT COUNT(*) FROM T WHERE ID < 9999").at(0));
            if (c.StopAt && i == c.StopAt) conv.Stop();
            if (c.KillAt && i == c.KillAt) Server.stop();
        };
        // Collects every log line from debug level up, only while Execute runs.
        TMemoryLogAppender log(0, llDebug);
        TLog::Global().AddAppender(&log);
        try {
            // An exception is kept as a "raised:" error text, so it is compared like any other
            // error.
            conv.Execute();
        } catch (const std::exception& e) {
            out.Errors.push_back(std::string("raised: ") + e.what());
        }
        TLog::Global().RemoveAppender(&log);
        for (const std::string& line : log.Lines) {
            // "timestamp\t[level]\ttext": the timestamp differs from run to run
            const size_t cut = line.find('\t');
            // Keeps only the text after the first tab, dropping the timestamp.
            out.Log.push_back(cut == std::string::npos ? line : line.substr(cut + 1));
        }
        out.Executions = writer.Executions;
        out.RecordsInLoop = conv.RecordsInLoop;
        out.CurrentStep = conv.CurrentStep;
        out.ErrorCount = conv.Status->ErrorCount;
        out.ConvertedRows = conv.Status->ConvertedRows;
        out.TotalRows = conv.Status->TotalRows;
        out.StopReason = conv.Status->StopReason;
        out.LastError = conv.Status->LastError;
        out.BadFile = fs::exists(reader.BadFile) ? bmtest::ReadFile(reader.BadFile) : "<none>";
        // The server has been stopped, so Other cannot read the table; Target stays empty.
        if (c.KillAt) return out;
        out.Target = Rows(Other, std::string("SELECT ID, NAME, AMT, TO_CHAR(D, 'YYYY-MM-DD')") +
                                     (c.Clob ? ", NOTES" : "") + " FROM T ORDER BY ID");
        return out;
    }
};

// The first difference of two lists, or "".
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string x = i < a.size() ? a[i] : "<none>", y = i < b.size() ? b[i] : "<none>";
        if (x != y) return "#" + std::to_string(i) + ":\n  " + x + "\nversus\n  " + y;
    }
    return "";
}

void ExpectSame(const Outcome& got, const Outcome& want) {
    EXPECT_EQ(got.ErrorCount, want.ErrorCount);
    EXPECT_EQ(got.ConvertedRows, want.ConvertedRows);
    EXPECT_EQ(got.TotalRows, want.TotalRows);
    EXPECT_EQ(got.StopReason, want.StopReason);
    EXPECT_EQ(got.LastError, want.LastError);
    EXPECT_EQ(got.BadFile, want.BadFile);
    EXPECT_EQ(FirstDifference(got.Target, want.Target), "");
    EXPECT_EQ(FirstDifference(got.Errors, want.Errors), "");
    EXPECT_EQ(FirstDifference(got.Log, want.Log), "");
    EXPECT_EQ(got.Seen, want.Seen);
    EXPECT_EQ(got.RecordsInLoop, want.RecordsInLoop);
    EXPECT_EQ(got.CurrentStep, want.CurrentStep);
}

// Case fields in order: Name, Rows, Fail, Allow, LoadType, Clob, StopAt, KillAt, Skip, Load.
std::vector<Case> Cases() {
    // Nine failing rows spread so that several land in the same groups of four (5-8, 9-12).
    const std::map<int, std::string> spread = {{1, "dup"},  {6, "long"},  {8, "num"},  {9, "date"}, {10, "null"},
                                               {11, "dup"}, {12, "long"}, {21, "dup"}, {30, "long"}};
    std::vector<Case> cases = {
        {"clean", 30, {}, 0},
        {"spread unlimited", 30, spread, 0},
        {"spread budget 1", 30, spread, 1},
        {"spread budget 3", 30, spread, 3},
        {"spread budget 4", 30, spread, 4},
        {"spread large budget", 30, spread, 1000},
        {"first row of the array, budget 0", 30, {{5, "dup"}}, 0},
        {"last row of an array", 30, {{4, "long"}, {8, "long"}}, 1},
        {"consecutive rows stop mid-array", 30, {{13, "dup"}, {14, "dup"}, {15, "dup"}}, 2},
        {"budget reached on the last row", 12, {{11, "long"}, {12, "long"}}, 1},
        {"budget reached on the row before the last", 12, {{10, "long"}, {11, "long"}}, 1},
        {"value error after the budget is used up", 30, {{2, "long"}, {3, "long"}, {4, "num"}}, 1},
        {"value error that uses up the budget", 30, {{2, "long"}, {4, "num"}, {5, "long"}}, 1},
        {"replace", 30, {{3, "dup"}, {17, "long"}}, 0, "Replace"},
        {"update", 30, {{4, "long"}, {7, "long"}, {8, "num"}, {10, "long"}}, 2, "Update"},
        {"upsert", 30, {{3, "long"}, {7, "null"}}, 0, "Upsert"},
        {"clob column", 30, {{3, "long"}, {4, "dup"}}, 0, "Append", true},
        {"long memos and empty dates",
         30,
         {{2, "bigmemo"}, {3, "nodate"}, {6, "long"}, {9, "bigmemo"}, {11, "dup"}, {13, "widename"}, {17, "nodate"}},
         0,
         "Append",
         true},
        {"failing rows with values bound in another form", 30, {{3, "shaped"}, {4, "shaped"}, {9, "dup"}}, 0},
        {"stop", 30, {{3, "long"}, {5, "long"}}, 0, "Append", false, 7},
        {"row window", 30, {{7, "long"}, {9, "dup"}, {12, "long"}}, 0, "Append", false, 0, 0, 5, 10},
        {"row window ending after the budget is used up",
         30,
         {{7, "long"}, {9, "dup"}, {12, "long"}},
         1,
         "Append",
         false,
         0,
         0,
         5,
         10},
        {"commit points", 2500, {{999, "long"}, {1000, "dup"}, {1500, "long"}, {2000, "long"}}, 0},
    };
    return cases;
}

}  // namespace

TEST(ArrayWrite, ArraysEndExactlyAsOneRowPerExecution) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    ArrayRun r;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.Name);
        // One row per execution is the baseline the array sizes must match.
        const Outcome one = r.Run(c, 1);
        // the case does what it says, one row per execution
        int failing = 0;
        for (const auto& [row, kind] : c.Fail)
            if (row <= c.Rows && kind != "nodate" && kind != "bigmemo") ++failing;
        // For a plain Append with no budget, stop or window, each failing row is one error.
        // "clean" gives 0 errors, 30 converted rows and 31 target rows.
        if (c.Allow == 0 && !c.StopAt && !c.Load && c.LoadType == "Append") {
            EXPECT_EQ(one.ErrorCount, failing) << one;
            EXPECT_EQ(one.ConvertedRows, c.Rows - failing) << one;
            EXPECT_EQ(one.Target.size(), static_cast<size_t>(c.Rows - failing + 1)) << one;
        }
        // Once the budget is exceeded, the count ends at Allow + 1; "spread budget 3" gives 4
        // errors.
        if (c.Allow > 0 && failing > c.Allow) {
            EXPECT_EQ(one.ErrorCount, c.Allow + 1) << one;
        }
        if (c.Name == "commit points") {
            // 998 is rows 1 to 1000 less the failing 999 and 1000. It is unchanged at 1999, and
            // 1996 is 2000 less the four failing rows.
            EXPECT_EQ(one.Seen, (std::vector<std::string>{"999:0", "1000:998", "1999:998", "2000:1996"})) << one;
        }
        std::map<int, int64_t> executions{{1, one.Executions}};
        for (int size : {4, 100}) {
            SCOPED_TRACE("array size " + std::to_string(size));
            const Outcome got = r.Run(c, size);
            ExpectSame(got, one);
            executions[size] = got.Executions;
        }
        // the rows did travel in arrays: 30 clean rows in 30, 8 and 1 executions
        if (c.Name == "clean") {
            // Size 4 gives ceil(30/4) = 8 executions.
            EXPECT_EQ(executions, (std::map<int, int64_t>{{1, 30}, {4, 8}, {100, 1}}));
        }
        if (c.Name == "commit points") {
            // 2500 rows with 4 failures take fewer than 100 executions at size 100.
            EXPECT_LT(executions[100], 100);
        }
        // Long memos (LONG binds, also beyond 32767 bytes) and empty dates stay
        // in the array; a row ends an array where it fails, and the row with a
        // 5000-byte name goes alone.
        if (c.Name == "long memos and empty dates") {
            EXPECT_EQ(executions[100], 5) << one;
        }
    }
}

TEST(ArrayWrite, ALostConnectionEndsTheItemAtTheSameRowWithTheSameCounts) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    // 1700 rows with row 1200 failing and no budget.
    const Case c{"lost", 1700, {{1200, "long"}}, 0};
    Case kill = c;
    // At a row where every array size has sent all rows taken so far; a loss
    // between two sendings shows at the first row not yet sent.
    kill.KillAt = 1500;
    Outcome one;
    {
        ArrayRun r;
        one = r.Run(kill, 1);
    }
    ASSERT_FALSE(one.Errors.empty());
    // 1000 rows were committed. The rows lost are 1001 to 1500 less the failing 1200, which is
    // 499.
    EXPECT_NE(one.Errors.back().find("raised: The connection was lost; 499 rows written since the last commit were "
                                     "rolled back, 1000 rows were committed."),
              std::string::npos)
        << one;
    // LastError must begin with the record index one past KillAt.
    EXPECT_EQ(one.LastError.rfind("On record index 1501, The connection was lost; 499 rows", 0), 0u) << one;
    EXPECT_EQ(one.ErrorCount, 1);
    for (int size : {4, 100}) {
        SCOPED_TRACE("array size " + std::to_string(size));
        // A fresh server for each size, because the kill stopped the previous one.
        ArrayRun r;
        ExpectSame(r.Run(kill, size), one);
    }
}

TEST(ArrayWrite, OnlyPlainInsertsAreDeferred) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    ArrayRun r;
    // No key, so every pass can insert ID 7 again.
    r.Exec("CREATE TABLE T (ID NUMBER(10), NOTES CLOB)");
    struct Row {
        std::string load;
        bool clob;
        bool deferred;
    };
    for (const Row& c : std::vector<Row>{{"Append", false, true},
                                         {"Replace", false, true},
                                         {"Update", false, false},
                                         {"Upsert", false, false},
                                         {"Append", true, true}}) {
        TDBTableStruct st;
        st.SetDBType("Oracle");
        st.TableName = "T";
        st.LoadType = c.load;
        st.UpdateKey = "ID";
        st.FieldNames = {"ID", "NOTES"};
        st.FieldTypes = {{"ID", TFieldType::ftInteger},
                         {"NOTES", c.clob ? TFieldType::ftOraClob : TFieldType::ftString}};
        TOracleWriter w;
        w.SetConnection(&r.Conn);
        w.SetTableStruct(&st);
        w.BeforeWork();
        // No row is deferred until OnRowFailed is set.
        EXPECT_FALSE(w.DefersRows()) << "no row loop is listening";
        // Returns true for every failed row.
        w.OnRowFailed = [](size_t, const std::string&) { return true; };
        EXPECT_EQ(w.DefersRows(), c.deferred) << c.load << " " << c.clob;
        w.StartRecord();
        w.SetValue(0, "7");
        w.SetValue(1, "x");
        w.Write();
        // After one Write, a deferring writer holds that row and any other writer holds none.
        EXPECT_EQ(w.DeferredRows(), c.deferred ? 1u : 0u);
        w.AfterWork();
        // AfterWork leaves no row held.
        EXPECT_EQ(w.DeferredRows(), 0u);
    }
}
