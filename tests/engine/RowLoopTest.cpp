// The row loop of a conversion item: in-memory rows for the error kinds, the
// error budget, stop, windows and progress; DBF tables written by python3-dbf
// converted into the Oracle test server, read back with plain queries.
#include "core/UClassRegistry.h"
#include "core/UConvertGlobalStore.h"
#include "core/ULogger.h"
#include "core/UMemoryLogAppender.h"
#include "dal/UDBFConnection.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "db/UOracleDateFormatParser.h"
#include "engine/UConvertItem.h"
#include "engine/UDBFDBHelper.h"
#include "engine/UGridDataConverter.h"
#include "engine/UOracleDBHelper.h"
#include "engine/UOracleWriter.h"
#include "db/UUniDBReader.h"
#include "session/UDestOptions.h"
#include "oracle/UOraProvider.h"
#include "session/UConvertSession.h"
#include "support/OracleTestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <algorithm>
#include <set>

namespace fs = std::filesystem;

namespace {

using bmtest::ErrorOf;

// Rows "r:c" held in memory; rows listed in BadRead fail on column 1.
class TListReader : public TDataReader {
public:
    BM_CLASS_NAME(TListReader)
    int Rows = 0;
    int Columns = 3;
    // One-based current row, advanced together with the base RowIndex by Next; it drives both the
    // produced values and the BadRead lookup.
    int Pos = 0;
    // Row numbers, compared with Pos, whose column 1 throws from GetValue.
    std::set<int> BadRead;
    // Path returned by GetBadFileName; empty unless a test sets it.
    std::string BadFile;
    bool Closed = false;
    // Resets to the first row on every open, so one reader can be run again, as the
    // shared-destination test does three times.
    void Open() override { Pos = 1, RowIndex = 1, Closed = false; }
    void Close() override { Closed = true; }
    // Only moves forward by calling Next; for example, from RowIndex 1 an index of 6 takes five
    // Next calls and lands on row 6, and a smaller index does nothing.
    void GotoIndex(int index) override {
        while (RowIndex < index) Next();
    }
    bool HasNext() override { return Pos <= Rows; }
    void Next() override { ++Pos, ++RowIndex; }
    std::string GetFieldName(int index) override { return "c" + std::to_string(index); }
    // Values read "row:column", so row 3 column 2 gives "3:2"; for a BadRead row, column 1 throws
    // before any value is returned.
    std::string GetValue(int index) override {
        if (index == 1 && BadRead.count(Pos)) throw std::runtime_error("cannot read");
        return std::to_string(Pos) + ":" + std::to_string(index);
    }
    // The row count as given; a subclass below returns -1 instead.
    int GetRecordCount() override { return Rows; }
    int GetFieldCount() override { return Columns; }
    std::string GetSourceDesc() override { return "From list"; }
    std::string GetBadFileName() override { return BadFile; }
};

// Records what it receives; rows listed in BadSet fail on column 2, rows in
// BadWrite fail at Write.
class TListWriter : public TDataWriter {
public:
    BM_CLASS_NAME(TListWriter)
    std::vector<std::string> Names{"A", "B", "C"};
    // Rows that got through Write, with their values joined by "|".
    std::vector<std::string> Written;
    std::vector<std::string> Current;
    // Both sets hold row numbers as text, which is the part of a value before ':'.
    std::set<std::string> BadSet, BadWrite;
    // Writes counts every Write call, including those that throw; Before and After count the work
    // brackets.
    int Before = 0, After = 0, Writes = 0;
    const std::vector<std::string>& GetFieldNames() override { return Names; }
    void BeforeWork() override { ++Before; }
    void AfterWork() override { ++After; }
    void StartRecord() override { Current.clear(); }
    void SetValue(int index, const std::string& value) override {
        // Only column index 2 is checked, keyed by the row part of the value, so "7:2" is looked
        // up as "7".
        if (index == 2 && BadSet.count(value.substr(0, value.find(':')))) throw std::runtime_error("bad value");
        Current.push_back(value);
    }
    void Write() override {
        ++Writes;
        std::string row;
        for (size_t i = 0; i < Current.size(); ++i) row += (i ? "|" : "") + Current[i];
        // Writes has already been counted and the row text built, so a failing row raises Writes
        // but never reaches Written; the key is taken from column 0.
        if (BadWrite.count(Current.at(0).substr(0, Current[0].find(':')))) throw std::runtime_error("ORA-00001 x");
        Written.push_back(row);
    }
    std::string GetDesc() override { return "To list"; }
};

// An item whose reader and writer are given directly instead of through
// session options.
class TTestItem : public TConvertItem {
public:
    // Not owned; the test keeps these objects alive for the item's whole use.
    TDataReader* Reader = nullptr;
    TDataWriter* Writer = nullptr;
    TConvertRowsSelectOptions Rows;
    TConvertMiscOptions Misc;
    // The item is wired to its own Rows and Misc members, so a test changes them on the item
    // before Execute; the first two option slots are left null.
    TTestItem() { SetOptions(nullptr, nullptr, &Rows, &Misc); }
    // Hands over the given reader and writer and then applies the row-selection options; a
    // subclass that throws here shows how an init failure surfaces.
    void Prepare() override {
        DataReader = Reader;
        DataWriter = Writer;
        ConfigDataReaderWithConvertRowsSelectOptions();
    }
};

// One run over a list of rows: the temporary directory, list reader and writer, item, converter,
// captured log and progress history.
struct ListRun {
    bmtest::TempDir Dir;
    TListReader Reader;
    TListWriter Writer;
    TTestItem Item;
    // Declared after Item, so the item already exists when the converter is built from its
    // address.
    TGridDataConverter Conv{&Item};
    TMemoryLogAppender Log;
    // ConvertedRows as seen at each progress event, in order.
    std::vector<int64_t> Progress;
    ListRun(int rows) {
        Reader.Rows = rows;
        // The bad file is placed in a fresh temporary directory, so if the file does not exist, no
        // row was filed.
        Reader.BadFile = (Dir.path() / "list_bad.csv").string();
        Item.Reader = &Reader;
        Item.Writer = &Writer;
        Conv.Status->OnProgress = [this](TConvertStatus& s) { Progress.push_back(s.ConvertedRows); };
        // The appender is removed again in the destructor, so the global logger keeps no pointer
        // to it once the fixture is gone.
        TLog::Global().AddAppender(&Log);
    }
    ~ListRun() { TLog::Global().RemoveAppender(&Log); }
    // Counts captured lines that hold both the prefix of the given level and the given text.
    int LogCount(const std::string& part, unsigned level) const {
        int n = 0;
        for (const auto& line : Log.Lines)
            if (line.find(LogLevelPrefix(level)) != std::string::npos && line.find(part) != std::string::npos) ++n;
        return n;
    }
    std::string BadFile() const { return fs::exists(Reader.BadFile) ? bmtest::ReadFile(Reader.BadFile) : "<none>"; }
};

}  // namespace

// Registering twice must not break creation; the object made from the session's class name has to
// be both a TConvertItemBase and a TConvertItem.
TEST(ConvertItem, IsRegisteredForSessions) {
    RegisterConvertItemClass();
    RegisterConvertItemClass();
    auto obj = CreateObject(TConvertSession::ConvertItemClassName);
    EXPECT_NE(dynamic_cast<TConvertItemBase*>(obj.get()), nullptr);
    EXPECT_NE(dynamic_cast<TConvertItem*>(obj.get()), nullptr);
}

// Four clean rows: one progress event per row with the running count 1 to 4, a single BeforeWork
// and AfterWork, a closed reader and no bad file.
TEST(RowLoop, EveryRowArrivesAndProgressCountsThem) {
    ListRun r(4);
    r.Conv.Execute();
    EXPECT_EQ(r.Writer.Written, (std::vector<std::string>{"1:0|1:1|1:2", "2:0|2:1|2:2", "3:0|3:1|3:2", "4:0|4:1|4:2"}));
    EXPECT_EQ(r.Progress, (std::vector<int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(r.Conv.Status->TotalRows, 4);
    EXPECT_EQ(r.Conv.Status->ConvertedRows, 4);
    EXPECT_EQ(r.Conv.Status->ErrorCount, 0);
    EXPECT_EQ(r.Conv.RecordsInLoop, 4);
    EXPECT_EQ(r.Conv.Status->SourceDesc, "From list");
    EXPECT_EQ(r.Conv.Status->DestDesc, "To list");
    EXPECT_EQ(r.Writer.Before, 1);
    EXPECT_EQ(r.Writer.After, 1);
    EXPECT_TRUE(r.Reader.Closed);
    EXPECT_EQ(r.BadFile(), "<none>");
}

// Row 2 fails while being read, row 7 fails while column 2 is set, and row 4 fails at Write, which
// leaves 8 - 3 = 5 rows written.
TEST(RowLoop, EachErrorKindIsCountedReportedAndBadRowsAreFiled) {
    ListRun r(8);
    r.Reader.BadRead = {2};
    r.Writer.BadSet = {"7"};
    r.Writer.BadWrite = {"4"};
    int errorEvents = 0;
    r.Conv.Status->OnError = [&](TConvertStatus&) { ++errorEvents; };
    r.Conv.Execute();
    EXPECT_EQ(r.Writer.Written.size(), 5u);
    // Eight rows minus rows 2 and 7 gives 6 Write calls; one of them is the failing row 4.
    EXPECT_EQ(r.Writer.Writes, 6);  // not for the read error nor the set-value error
    EXPECT_EQ(r.Writer.Written.back(), "8:0|8:1|8:2");
    EXPECT_EQ(r.Conv.Status->ErrorCount, 3);
    EXPECT_EQ(r.Conv.Status->ConvertedRows, 5);
    EXPECT_EQ(errorEvents, 4);  // three rows and the bad-file notice
    // Record index 9 is the RowIndex reached once all eight rows have been passed.
    EXPECT_EQ(r.Conv.Status->LastError, "On record index 9, Please see the Bad File: " + r.Reader.BadFile + ".");
    // the read-error row is not filed; the other two are, with every value
    EXPECT_EQ(r.BadFile(), "\xEF\xBB\xBF\"4:0\",\"4:1\",\"4:2\"\r\n\"7:0\",\"7:1\",\"7:2\"\r\n");
    EXPECT_EQ(
        r.LogCount("cannot read", llError) + r.LogCount("bad value", llError) + r.LogCount("ORA-00001 x", llError), 3);
}

// A one-row run for each error kind; only the write error lists every column with its value and
// length, for example "1:0" with length 3.
TEST(RowLoop, ErrorTextsNameRowColumnAndValues) {
    struct Case {
        const char* name;
        std::function<void(ListRun&)> setup;
        std::string text;
    };
    const std::vector<Case> cases{
        {"read", [](ListRun& r) { r.Reader.BadRead = {1}; }, "Read Data Error, at:  Row 1\r\ncannot read"},
        {"set", [](ListRun& r) { r.Writer.BadSet = {"1"}; },
         "Set Value Error, at  Row 1, Col: 2 [c2], Value: 1:2\r\nbad value"},
        {"write", [](ListRun& r) { r.Writer.BadWrite = {"1"}; },
         "Write Data Error, at:  Row 1\r\nCol: 0  Value: 1:0  Length: 3\r\nCol: 1  Value: 1:1  Length: 3\r\n"
         "Col: 2  Value: 1:2  Length: 3\r\n\r\nORA-00001 x"},
    };
    for (const auto& c : cases) {
        ListRun r(1);
        c.setup(r);
        std::string first;
        r.Conv.Status->OnError = [&](TConvertStatus& s) {
            // Only the first text is kept, because OnError fires again afterwards for the bad-file
            // notice and would replace LastError.
            if (first.empty()) first = s.LastError;
        };
        r.Conv.Execute();
        EXPECT_EQ(first, c.text) << c.name;
        EXPECT_EQ(r.Conv.Status->ErrorCount, 1) << c.name;
    }
}

// Every row fails at Write; with a budget of 0 all ten rows are tried and nothing stops, while a
// budget of N stops the item on error N + 1, giving 3 Write calls for 2 and 4 for 3.
TEST(RowLoop, ErrorBudgetStopsTheItemAfterItIsExceeded) {
    struct Case {
        int allow;
        int attempted;
        std::string reason;
    };
    for (const Case& c : std::vector<Case>{
             {0, 10, ""}, {2, 3, "Maxinum error count (2) exceeded. "}, {3, 4, "Maxinum error count (3) exceeded. "}}) {
        ListRun r(10);
        r.Item.Misc.ErrorsToAllow = c.allow;
        r.Writer.BadWrite = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
        int stops = 0;
        r.Conv.Status->OnStop = [&](TConvertStatus&) { ++stops; };
        r.Conv.Execute();
        EXPECT_EQ(r.Writer.Writes, c.attempted) << c.allow;
        EXPECT_EQ(r.Conv.Status->StopReason, c.reason) << c.allow;
        EXPECT_EQ(stops, c.reason.empty() ? 0 : 1) << c.allow;
        EXPECT_EQ(r.LogCount("Maxinum error count", llInfo), stops);
        // AfterWork still runs once even when the budget stops the item.
        EXPECT_EQ(r.Writer.After, 1) << "rows written so far are committed";
    }
}

// Twenty-five failing writes: detail lines are logged at debug level for the first 20 only,
// followed by one notice, and the error text itself appears at error level five times.
TEST(RowLoop, ManyWriteErrorsAreLoggedWithinTheirLimits) {
    ListRun r(25);
    for (int i = 1; i <= 25; ++i) r.Writer.BadWrite.insert(std::to_string(i));
    r.Conv.Execute();
    EXPECT_EQ(r.Conv.Status->ErrorCount, 25);
    EXPECT_EQ(r.LogCount("TGridDataConverter.ConvertOneRecord DataWriter.Write  Row", llDebug), 20);
    EXPECT_EQ(r.LogCount("DataWriter.Write Error Count>20", llDebug), 1);
    EXPECT_EQ(r.LogCount("ORA-00001 x", llError), 5);
    const std::string bad = r.BadFile();
    // One line feed per filed row, so every failing row reaches the bad file.
    EXPECT_EQ(std::count(bad.begin(), bad.end(), '\n'), 25);
}

// The stop is requested when RecordsInLoop reads 2, and three rows are expected to be written, so
// the row under way still finishes before the loop ends.
TEST(RowLoop, StopEndsBeforeTheNextRowAndCommits) {
    ListRun r(10);
    r.Conv.ProcessMessages = [&] {
        if (r.Conv.RecordsInLoop == 2) r.Conv.Stop();
    };
    r.Conv.Execute();
    EXPECT_TRUE(r.Conv.IsStopped());
    EXPECT_EQ(r.Writer.Written.size(), 3u);
    EXPECT_EQ(r.Writer.After, 1);
    // TotalRows keeps the source count of 10 and is not cut back to the rows done.
    EXPECT_EQ(r.Conv.Status->TotalRows, 10) << "a stopped run keeps its total";
    EXPECT_EQ(r.Conv.Status->ConvertedRows, 3);
}

// A "Part" window skipping 5 rows and loading 3 gives rows 6, 7 and 8, and TotalRows becomes the
// window size of 3.
TEST(RowLoop, RowWindowSkipsAndLimits) {
    ListRun r(20);
    r.Item.Rows.LoadRowsType = "Part";
    r.Item.Rows.SkipRows = 5;
    r.Item.Rows.LoadRows = 3;
    r.Conv.Execute();
    EXPECT_EQ(r.Writer.Written, (std::vector<std::string>{"6:0|6:1|6:2", "7:0|7:1|7:2", "8:0|8:1|8:2"}));
    EXPECT_EQ(r.Conv.Status->TotalRows, 3);
    EXPECT_EQ(r.Progress.back(), 3);
    ListRun beyond(20);
    beyond.Item.Rows.LoadRowsType = "part";
    beyond.Item.Rows.SkipRows = 20;
    beyond.Item.Rows.LoadRows = 3;
    // The lower-case "part" is still applied as a window, and skipping all 20 rows is rejected
    // with an error before any row is converted.
    EXPECT_EQ(ErrorOf([&] { beyond.Conv.Execute(); }), "Error: Skip rows (20) >= Total rows (20)");
}

TEST(RowLoop, MoreReadColumnsThanWriteColumnsFailsBeforeAnyRow) {
    ListRun r(3);
    r.Reader.Columns = 5;
    r.Writer.Names = {"A", "B", "C", "D"};
    // Five read columns against four write columns throws before the first Write; the option
    // counts show 0 because this item sets no source options.
    EXPECT_EQ(ErrorOf([&] { r.Conv.Execute(); }),
              "ReadColumnCount: 5 > WriteColumnCount: 4, SourceOptions.SelectedColumnCount: 0, "
              "SourceOptions.OriginColumnCount: 0. ");
    EXPECT_EQ(r.Writer.Writes, 0);
    // The reader is closed even though the run failed.
    EXPECT_TRUE(r.Reader.Closed);
    // Fewer read columns than write columns is accepted: three against four still writes both
    // rows.
    ListRun wider(2);
    wider.Writer.Names = {"A", "B", "C", "D"};
    wider.Conv.Execute();
    EXPECT_EQ(wider.Writer.Written.size(), 2u);
}

// A record count of -1 does not stop the loop; rows are read until HasNext turns false.
TEST(RowLoop, UncountedSourceStillConvertsEveryRow) {
    class TUncounted : public TListReader {
    public:
        int GetRecordCount() override { return -1; }
    };
    TUncounted reader;
    reader.Rows = 3;
    // The fixture's own reader has zero rows and is replaced, so only the three rows of the
    // uncounted reader are used.
    ListRun r(0);
    r.Item.Reader = &reader;
    r.Conv.Execute();
    EXPECT_EQ(r.Writer.Written.size(), 3u);
}

// With a shared writer, BeforeWork runs only for the first item and AfterWork only for the last,
// while the same writer collects 2 rows from each of the three runs.
TEST(RowLoop, SharedDestinationStartsOnceAndEndsOnce) {
    class TSharedDest : public TDestOptions {
    public:
        std::string GetItemDescription() const override { return "shared"; }
        std::string GetItemName() const override { return "shared"; }
        void SaveToFile(const std::string&, const std::string&) override {}
        void LoadFromFile(const std::string&, const std::string&) override {}
    };
    TSharedDest dest;
    dest.SharedWriter = true;
    ListRun r(2);
    r.Item.DestOptions = &dest;
    for (int i = 0; i < 3; ++i) {
        dest.IsFirstItem = i == 0;
        dest.IsLastItem = i == 2;
        r.Conv.Execute();
        EXPECT_EQ(r.Writer.Before, 1);
        EXPECT_EQ(r.Writer.After, i == 2 ? 1 : 0);
    }
    EXPECT_EQ(r.Writer.Written.size(), 6u);
}

// An exception from Prepare reaches the caller of Execute with its message unchanged.
TEST(RowLoop, InitFailureRaisesToTheCaller) {
    class TFailingItem : public TTestItem {
    public:
        void Prepare() override { throw std::runtime_error("prepare failed"); }
    };
    TFailingItem item;
    TGridDataConverter conv(&item);
    EXPECT_EQ(ErrorOf([&] { conv.Execute(); }), "prepare failed");
}

namespace {

// Both the interpreter and the dbf package are looked up at fixed system paths; the DBF tests skip
// when either is absent.
bool HavePythonDbf() { return fs::exists("/usr/bin/python3") && fs::exists("/usr/lib/python3/dist-packages/dbf"); }

// A query reader whose bad-file path is set by the test.
class TBadFileReader : public TUniDBReader {
public:
    std::string BadFile;
    std::string GetBadFileName() override { return BadFile; }
};

// DBF files are made by a Python fixture, then opened as the source, and the Oracle test server is
// opened as the destination; the reader runs a query over db3, and the writer appends four typed
// columns into table T.
struct DbfToOracle {
    bmtest::TempDir Dir;
    bmtest::OracleTestServer Server{bmtest::OracleTestServer::Options{}};
    TUniConnection Src, Dst;
    TBadFileReader Reader;
    TDBTableStruct Struct;
    TOracleWriter Writer;
    TTestItem Item;
    TGridDataConverter Conv{&Item};
    DbfToOracle() {
        // Each helper class is registered only if it is not registered yet, so building this
        // fixture in several tests is harmless.
        if (!IsClassRegistered("UDBFDBHelper.TDBFDBHelper")) RegisterClassType<TDBFDBHelper>("UDBFDBHelper");
        if (!IsClassRegistered("UOracleDBHelper.TOracleDBHelper"))
            RegisterClassType<TOracleDBHelper>("UOracleDBHelper");
        if (!IsClassRegistered("UOracleDateFormatParser.TOracleDateFormatParser"))
            RegisterClassType<TOracleDateFormatParser>("UOracleDateFormatParser");
        SetGlobalUseStandardDateTimeText(true);
        const std::string cmd = "/usr/bin/python3 " + bmtest::SourceDir() + "/tests/dbf/pydbf_fixture.py make '" +
                                Dir.path().string() + "' 2>&1";
        // stderr is merged into the output, and a nonzero exit status throws with the command as
        // its message.
        if (std::system(cmd.c_str()) != 0) throw std::runtime_error(cmd);
        // many.dbf: ten rows, names of rows 1 to 3 longer than eight letters.
        const std::string many =
            "/usr/bin/python3 -c \"import dbf, datetime, sys; "
            "t = dbf.Table(sys.argv[1] + '/many.dbf', 'name C(20); amount N(19,2); born D; notes M', dbf_type='db3'); "
            "t.open(dbf.READ_WRITE); "
            "[t.append(('longname%d' % i if i <= 3 else 'n%d' % i, i + 0.25, datetime.date(2000, 1, i), 'm%d' % i)) "
            "for i in range(1, 11)]; t.close()\" '" +
            Dir.path().string() + "'";
        // Row i also gets amount i + 0.25, birth date 2000-01-i and memo "m" followed by i, which
        // the budget test rebuilds as its expected rows.
        if (std::system(many.c_str()) != 0) throw std::runtime_error(many);
        RegisterDBFProvider();
        Src.ProviderName = "DBF";
        Src.Database = Dir.path().string();
        Src.SetSpecificOption("Direct=True");
        Src.Open();
        RegisterOracleProvider();
        Dst.ProviderName = "Oracle";
        Dst.Server = Server.connectString();
        Dst.Username = "scott";
        Dst.Password = "tiger";
        Dst.SetSpecificOption("Direct=True");
        Dst.Open();
        Reader.SetConnection(&Src);
        Reader.SourceType = "Query";
        Reader.TableName = "db3";
        // Tests may point the reader at another table by changing TableName, SQL and BadFile
        // before Execute.
        Reader.SQL = "select name, amount, born, notes from db3";
        Reader.BadFile = (Dir.path() / "db3_bad.csv").string();
        Writer.SetConnection(&Dst);
        Struct.SetDBType("Oracle");
        Writer.SetTableStruct(&Struct);
        Struct.TableName = "T";
        Struct.LoadType = "Append";
        // Same order as the reader's select list, so columns are matched by position.
        Struct.FieldNames = {"NAME", "AMOUNT", "BORN", "NOTES"};
        Struct.FieldTypes = {{"NAME", TFieldType::ftString},
                             {"AMOUNT", TFieldType::ftFloat},
                             {"BORN", TFieldType::ftDateTime},
                             {"NOTES", TFieldType::ftMemo}};
        Item.Reader = &Reader;
        Item.Writer = &Writer;
    }
    void Exec(const std::string& sql) {
        TUniQuery q(&Dst);
        q.SetSQL(sql);
        q.Execute();
    }
    // Each row becomes its fields joined by "|", with SQL NULL shown as "<null>" so that it is not
    // mistaken for an empty string.
    std::vector<std::string> Rows(const std::string& sql) {
        TUniQuery q(&Dst);
        q.SetSQL(sql);
        q.Open();
        std::vector<std::string> rows;
        for (; !q.Eof(); q.Next()) {
            std::string r;
            for (size_t i = 0; i < q.FieldCount(); ++i)
                r += (i ? "|" : "") + (q.Field(i).IsNull() ? std::string("<null>") : q.Field(i).AsString());
            rows.push_back(r);
        }
        return rows;
    }
};

// The expected memo of the row named "second": 150 numbered parts followed by a suffix.
std::string LongMemo() {
    std::string memo;
    for (int i = 0; i < 150; ++i) {
        char part[32];
        // Zero-padded to four digits, so 7 becomes "0007; ".
        snprintf(part, sizeof part, "%04d; ", i);
        memo += "строка " + std::string(part);
    }
    return memo + " (изменено)";
}

// The FM formats drop padding; the narrow one fits the many.dbf amounts such as 4.25, and the wide
// one fits 1234567890123.45.
const char* kSelectMany =
    "SELECT NAME, TO_CHAR(AMOUNT,'FM990.00'), TO_CHAR(BORN,'YYYY-MM-DD'), NOTES FROM T ORDER BY BORN";

const char* kSelect =
    "SELECT NAME, TO_CHAR(AMOUNT,'FM9999999999999990.00'), TO_CHAR(BORN,'YYYY-MM-DD'), NOTES FROM T ORDER BY BORN";

}  // namespace

// Both db3 rows arrive, sorted by BORN so that the 1999 row comes first, and nothing is filed.
TEST(RowLoopOracle, DbfRowsArriveExactly) {
    if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
    BM_REQUIRE_ORACLE_TEST_SERVER();
    DbfToOracle t;
    t.Exec("CREATE TABLE T (NAME VARCHAR2(20 CHAR), AMOUNT NUMBER(19,2), BORN DATE, NOTES CLOB)");
    t.Conv.Execute();
    EXPECT_EQ(t.Conv.Status->ErrorCount, 0) << t.Conv.Status->LastError;
    EXPECT_EQ(t.Conv.Status->TotalRows, 2);
    EXPECT_EQ(t.Conv.Status->ConvertedRows, 2);
    EXPECT_EQ(t.Rows(kSelect), (std::vector<std::string>{"second|-0.50|1999-12-31|" + LongMemo(),
                                                         "Привет мир|1234567890123.45|2024-02-29|Мемо текст ёЁ"}));
    EXPECT_FALSE(fs::exists(t.Reader.BadFile));
}

// An eight-character NAME rejects the ten-character "Привет мир" row and keeps "second"; record
// index 3 is the index reached after both rows.
TEST(RowLoopOracle, TooLongValueGoesToTheBadFileWhileTheOthersArrive) {
    if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
    BM_REQUIRE_ORACLE_TEST_SERVER();
    DbfToOracle t;
    t.Exec("CREATE TABLE T (NAME VARCHAR2(8 CHAR), AMOUNT NUMBER(19,2), BORN DATE, NOTES CLOB)");
    t.Conv.Execute();
    EXPECT_EQ(t.Conv.Status->ErrorCount, 1);
    EXPECT_EQ(t.Conv.Status->ConvertedRows, 1);
    EXPECT_EQ(t.Rows(kSelect), (std::vector<std::string>{"second|-0.50|1999-12-31|" + LongMemo()}));
    ASSERT_TRUE(fs::exists(t.Reader.BadFile));
    EXPECT_EQ(bmtest::ReadFile(t.Reader.BadFile),
              "\xEF\xBB\xBF\"Привет мир\",\"1234567890123.45\",\"2024-02-29\",\"Мемо текст ёЁ\"\r\n");
    EXPECT_EQ(t.Conv.Status->LastError, "On record index 3, Please see the Bad File: " + t.Reader.BadFile + ".");
}

// A four-character NAME fails both rows, and with a budget of 1 the second error stops the item
// with nothing stored; the table is then recreated wide enough and stopped at the first callback,
// leaving only one row.
TEST(RowLoopOracle, BudgetAndStopLeaveOnlyTheRowsBefore) {
    if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
    BM_REQUIRE_ORACLE_TEST_SERVER();
    DbfToOracle t;
    t.Exec("CREATE TABLE T (NAME VARCHAR2(4 CHAR), AMOUNT NUMBER(19,2), BORN DATE, NOTES CLOB)");
    t.Item.Misc.ErrorsToAllow = 1;
    t.Conv.Execute();
    EXPECT_EQ(t.Conv.Status->ErrorCount, 2) << "a row that fails is never retried nor skipped uncounted";
    EXPECT_EQ(t.Rows(kSelect).size(), 0u);
    t.Exec("DROP TABLE T");
    t.Exec("CREATE TABLE T (NAME VARCHAR2(20 CHAR), AMOUNT NUMBER(19,2), BORN DATE, NOTES CLOB)");
    t.Conv.ProcessMessages = [&] { t.Conv.Stop(); };
    t.Conv.Execute();
    EXPECT_TRUE(t.Conv.IsStopped());
    EXPECT_EQ(t.Rows(kSelect), (std::vector<std::string>{"Привет мир|1234567890123.45|2024-02-29|Мемо текст ёЁ"}));
}

// Rows 1 to 3 have nine-character names and fail on the eight-character column; a budget of 2
// stops on the third error before any good row, while 3 or 0 lets all seven others arrive.
TEST(RowLoopOracle, ErrorBudgetStopsTheItemAndKeepsTheRowsBefore) {
    if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
    BM_REQUIRE_ORACLE_TEST_SERVER();
    DbfToOracle t;
    t.Reader.TableName = "many";
    t.Reader.SQL = "select name, amount, born, notes from many";
    t.Reader.BadFile = (t.Dir.path() / "many_bad.csv").string();
    struct Case {
        int allow;
        std::vector<std::string> rows;
        std::string reason;
    };
    std::vector<std::string> all;
    for (int i = 4; i <= 10; ++i) {
        char d[16];
        // Two-digit day, so row 4 gives "2000-01-04".
        snprintf(d, sizeof d, "2000-01-%02d", i);
        all.push_back("n" + std::to_string(i) + "|" + std::to_string(i) + ".25|" + d + "|m" + std::to_string(i));
    }
    for (const Case& c : std::vector<Case>{{2, {}, "Maxinum error count (2) exceeded. "}, {3, all, ""}, {0, all, ""}}) {
        t.Exec("CREATE TABLE T (NAME VARCHAR2(8 CHAR), AMOUNT NUMBER(19,2), BORN DATE, NOTES CLOB)");
        t.Item.Misc.ErrorsToAllow = c.allow;
        t.Conv.Execute();
        // The same converter is reused, and three errors are expected in every case, so the counts
        // start over on each Execute.
        EXPECT_EQ(t.Conv.Status->ErrorCount, 3) << c.allow;
        EXPECT_EQ(t.Conv.Status->StopReason, c.reason) << c.allow;
        EXPECT_EQ(t.Conv.Status->TotalRows, 10) << c.allow;
        EXPECT_EQ(t.Conv.Status->ConvertedRows, c.rows.empty() ? 0 : 7) << c.allow;
        EXPECT_EQ(t.Rows(kSelectMany), c.rows) << c.allow;
        const std::string bad = bmtest::ReadFile(t.Reader.BadFile);
        // In every case, even the one stopped by the budget, all three rejected rows are filed.
        EXPECT_EQ(bad, "\xEF\xBB\xBF\"longname1\",\"1.25\",\"2000-01-01\",\"m1\"\r\n"
                       "\"longname2\",\"2.25\",\"2000-01-02\",\"m2\"\r\n"
                       "\"longname3\",\"3.25\",\"2000-01-03\",\"m3\"\r\n")
            << c.allow;
        // Each case removes its bad file and drops T, so the next case starts with a fresh table
        // and an empty file.
        fs::remove(t.Reader.BadFile);
        t.Exec("DROP TABLE T");
    }
}
