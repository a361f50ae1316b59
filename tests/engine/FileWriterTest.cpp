// The output files of a conversion: date tokens in file names, the ".bak" of
// the previous file, byte-order marks and encodings, delimited lines, SQL
// files with literal values, and the bad-record file.
#include "core/UClassRegistry.h"
#include "core/ULogger.h"
#include "core/UMemoryLogAppender.h"
#include "db/UOracleDateFormatParser.h"
#include "engine/UBadFileCreator.h"
#include "engine/UOracleDBHelper.h"
#include "db/USqlWriter.h"
#include "platform/UCodePages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Builds a time_t for a wall-clock moment in the local zone. The month is shifted to tm's 0-based
// range and the year to years since 1900. tm_isdst = -1 lets mktime decide whether daylight saving
// applies, so the hour read back matches the hour given.
std::time_t LocalTime(int y, int mo, int d, int h, int mi, int s) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Runs one whole writer cycle on the given path and returns the file's bytes. The steps follow the
// writer's life cycle: BeforeWork opens the output, StartRecord, SetValue and Write add one line,
// and AfterWork closes it. Because each call opens the file anew, calling it twice on one path
// runs the file through the ".bak" step.
std::string WriteOneLine(const std::string& file, const std::string& encoding, const std::string& value) {
    TTxtWriter w;
    w.SetEncoding(encoding);
    w.SetFileName(file);
    w.SetFieldNames({"A"});
    w.BeforeWork();
    w.StartRecord();
    w.SetValue(0, value);
    w.Write();
    w.AfterWork();
    return bmtest::ReadFile(file);
}

// Stands in for the reader that TBadFileCreator::Init takes: two fields, no header row, a bad-file
// path and one row whose values GetValue returns by index. at() throws for an index past the row.
struct FakeReader {
    std::string BadFile;
    std::vector<std::string> Row;
    std::string GetBadFileName() const { return BadFile; }
    bool GetWriteHeader() const { return false; }
    std::vector<std::string> GetFieldNames() const { return {"A", "B"}; }
    int GetFieldCount() const { return 2; }
    std::string GetValue(int i) const { return Row.at(static_cast<size_t>(i)); }
};

}  // namespace

// 09:05:04 on 7 March shows the zero padding: month 3 becomes "03", minute 5 "05", second 4 "04".
// Both #yyyy# and #YYYY# give the year, and a name without tokens comes back unchanged.
TEST(FileWriter, DateTokensInFileNames) {
    const std::time_t march = LocalTime(2025, 3, 7, 9, 5, 4);
    EXPECT_EQ(TFileWriter::ExpandDateTokens("out_#yyyy#.sql", march), "out_2025.sql");
    EXPECT_EQ(TFileWriter::ExpandDateTokens("#YYYY##Mm##dd#_#hh##MI##ss#", march), "20250307_090504");
    EXPECT_EQ(TFileWriter::ExpandDateTokens("plain.sql", march), "plain.sql");
}

// Each case writes one quoted value with a CRLF ending and compares every byte. The empty name and
// an unknown name expect the same bytes as the "Unicode" case minus its first two, so that form is
// what an unrecognised encoding falls back to.
TEST(FileWriter, EncodingsAndByteOrderMarks) {
    bmtest::TempDir dir;
    const std::string ab = "a\xC3\xA9";  // "aé"
    struct Case {
        std::string Encoding, Expected;
    } cases[] = {
        {"UTF-8 + BOM", "\xEF\xBB\xBF\"a\xC3\xA9\"\r\n"},
        {"UTF-8", "\"a\xC3\xA9\"\r\n"},
        {"Unicode", std::string("\xFF\xFE\"\0a\0\xE9\0\"\0\r\0\n\0", 14)},
        {"Unicode Big Endian", std::string("\xFE\xFF\0\"\0a\0\xE9\0\"\0\r\0\n", 14)},
        {"", std::string("\"\0a\0\xE9\0\"\0\r\0\n\0", 12)},
        {"something else", std::string("\"\0a\0\xE9\0\"\0\r\0\n\0", 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Encoding);
        EXPECT_EQ(WriteOneLine(dir.file("e.txt"), c.Encoding, ab), c.Expected);
    }
    // The ANSI result depends on the machine's code page, so it is checked only where the system
    // page is 1252, the page this expected output is written for.
    if (SystemAnsiCodePage() == 1252) {
        EXPECT_EQ(WriteOneLine(dir.file("e.txt"), "ANSI", ab), "\"a\xE9\"\r\n");
    }
}

// The folders "sub/deeper" do not exist yet, so the first write also shows that BeforeWork creates
// missing folders.
TEST(FileWriter, OlderFileMovesToBakAndFoldersAreCreated) {
    bmtest::TempDir dir;
    const std::string file = dir.file("sub/deeper/out.txt");
    WriteOneLine(file, "UTF-8", "one");
    // Each new run moves the existing file to ".bak" and replaces any older ".bak". Only one
    // earlier run survives: after "one", "two" and "three", the .bak holds "two".
    WriteOneLine(file, "UTF-8", "two");
    EXPECT_EQ(bmtest::ReadFile(file + ".bak"), "\"one\"\r\n");
    WriteOneLine(file, "UTF-8", "three");
    EXPECT_EQ(bmtest::ReadFile(file + ".bak"), "\"two\"\r\n");
    EXPECT_EQ(bmtest::ReadFile(file), "\"three\"\r\n");
    // Nothing written: the file keeps its one empty line.
    TTxtWriter w;
    // A writer with no field names and no record still leaves a file holding one CRLF, not an
    // empty file.
    w.SetEncoding("UTF-8");
    w.SetFileName(dir.file("empty.txt"));
    w.BeforeWork();
    w.AfterWork();
    EXPECT_EQ(bmtest::ReadFile(dir.file("empty.txt")), "\r\n");
}

TEST(FileWriter, DelimitedLinesQuoteAndHeader) {
    bmtest::TempDir dir;
    TTxtWriter w;
    w.SetEncoding("UTF-8");
    w.SetFileName(dir.file("t.csv"));
    w.SetFieldNames({"N", "T"});
    w.FieldTypes["n"] = TFieldType::ftInteger;
    w.SetWriteHeader(true);
    // With QuoteAll off, the number column is written bare while the text column and the header
    // names stay quoted.
    w.QuoteAll = false;
    w.BeforeWork();
    w.StartRecord();
    w.SetValue(0, "12");
    w.SetValue(1, "say \"hi\"\r\nbye");
    w.Write();
    w.AfterWork();
    // Inside a value, each double quote is doubled and the CRLF pair becomes one space. So say
    // "hi" CRLF bye ends up as "say ""hi"" bye" in quotes.
    EXPECT_EQ(bmtest::ReadFile(dir.file("t.csv")), "\"N\",\"T\"\r\n12,\"say \"\"hi\"\" bye\"\r\n");
}

TEST(FileWriter, SqlFileForReplaceWritesDeleteThenLiteralRows) {
    // Makes the Oracle helper and date-format classes known under these names before the Oracle
    // table struct and the SQL writer are used. The next test registers them again for itself.
    RegisterClassType<TOracleDBHelper>("UOracleDBHelper");
    RegisterClassType<TOracleDateFormatParser>("UOracleDateFormatParser");
    bmtest::TempDir dir;
    TDBTableStruct dest;
    dest.SetDBType("Oracle");
    dest.SchemaName = "APP";
    dest.TableName = "T";
    dest.FieldNames = {"NAME", "AMOUNT"};
    dest.FieldTypes["NAME"] = TFieldType::ftString;
    dest.FieldTypes["AMOUNT"] = TFieldType::ftFloat;
    // The "Replace" load type makes the file start with a delete of the whole table before the
    // inserts.
    dest.LoadType = "Replace";
    TSqlWriter w;
    // The number parser takes "." as the decimal mark, so "1,234.50" is read as 1234.5 and written
    // as a bare numeric literal.
    w.SqlCreator->NumberParser = std::make_unique<TNumberFormatParser>(".");
    w.SetEncoding("UTF-8 + BOM");
    w.SetFileName(dir.file("out_#yyyy#.sql"));
    w.SetTableStruct(&dest);
    w.BeforeWork();
    // In the second row, the double quote and semicolon stay inside one single-quoted literal.
    // Only single quotes are doubled, as in 'O''Brien'.
    for (const auto& row : std::vector<std::vector<std::string>>{{"O'Brien", "1,234.50"}, {"x\"; drop", "7"}}) {
        w.StartRecord();
        for (size_t i = 0; i < row.size(); ++i) w.SetValue(static_cast<int>(i), row[i]);
        w.Write();
    }
    w.AfterWork();
    const std::string expected =
        "\xEF\xBB\xBF"
        "delete from \"APP\".\"T\";\r\n"
        "insert into \"APP\".\"T\" (\"NAME\",\"AMOUNT\") \r\n  values ('O''Brien',1234.5) ;\r\n"
        "insert into \"APP\".\"T\" (\"NAME\",\"AMOUNT\") \r\n  values ('x\"; drop',7) ;\r\n";
    // By the time the run ends, FileName holds the name with #yyyy# expanded, so it starts with
    // "out_2" for any year in the 2000s. The ASSERT stops the test before it reads under a wrong
    // name.
    ASSERT_EQ(fs::path(w.FileName).filename().string().find("out_2"), 0u) << w.FileName;
    EXPECT_EQ(bmtest::ReadFile(w.FileName), expected);
    EXPECT_EQ(w.GetDesc(), "To File: " + w.FileName);
}

TEST(FileWriter, SqlFileForATableWithoutColumnsIsRefusedBeforeAnythingIsWritten) {
    RegisterClassType<TOracleDBHelper>("UOracleDBHelper");
    RegisterClassType<TOracleDateFormatParser>("UOracleDateFormatParser");
    bmtest::TempDir dir;
    TDBTableStruct dest;
    dest.SetDBType("Oracle");
    dest.SchemaName = "APP";
    dest.TableName = "MISSING";
    dest.LoadType = "Replace";
    TSqlWriter w;
    w.SetFileName(dir.file("out.sql"));
    w.SetTableStruct(&dest);
    // Captures the text of the error that BeforeWork raises for a table with no FieldNames. The
    // check below shows no output file was created first.
    const std::string err = bmtest::ErrorOf([&] { w.BeforeWork(); });
    EXPECT_NE(err.find("APP.MISSING has no columns"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir.file("out.sql")));
}

TEST(FileWriter, FileWritersServeTheRowLoopAsDataWriters) {
    // The row loop sees only the writer interface: the source structure
    // gives a delimited file its columns and number types.
    bmtest::TempDir dir;
    TTxtWriter txt;
    txt.SetFileName(dir.file("rows.csv"));
    txt.SetEncoding("UTF-8");
    txt.QuoteAll = false;
    TTableStruct source;
    source.TableName = "SRC";
    source.FieldNames = {"NAME", "AMOUNT"};
    source.FieldTypes = {{"NAME", TFieldType::ftString}, {"AMOUNT", TFieldType::ftFloat}};
    TDataWriter& w = txt;
    // A delimited file takes its table name, columns and types from the source structure.
    ASSERT_TRUE(w.NeedsSourceTableStruct());
    w.InitBySourceTableStruct(&source);
    // A second call with nullptr keeps what the first call took: the name and the column count are
    // still checked below.
    w.InitBySourceTableStruct(nullptr);  // nothing to take
    EXPECT_FALSE(w.NeedsSourceSample());
    EXPECT_EQ(txt.SourceTableName, "SRC");
    EXPECT_EQ(w.WriteColumnCount(), 2);
    // GetDescription wraps GetDesc with the class name, with a CRLF between them.
    EXPECT_EQ(w.GetDescription(), "DataWriter class TTxtWriter\r\n Desc: To File: " + dir.file("rows.csv"));
    w.BeforeWork();
    w.StartRecord();
    w.SetValue(0, "a,b");
    w.SetValue(1, "1.5");
    w.Write();
    w.AfterWork();
    // The value with a comma is quoted and the float is written bare, even though the column types
    // came from the source rather than being set on the writer.
    EXPECT_EQ(bmtest::ReadFile(dir.file("rows.csv")), "\"a,b\",1.5\r\n");

    TSqlWriter sql;
    TDataWriter& s = sql;
    // Unlike the delimited writer, the SQL writer also asks for a source sample. It still copies
    // the field names from the source structure.
    EXPECT_TRUE(s.NeedsSourceSample());
    s.InitBySourceTableStruct(&source);
    EXPECT_EQ(s.GetFieldNames(), source.FieldNames);
}

TEST(BadFile, FailedRowsAreQuotedAndACleanRunLeavesNoFile) {
    bmtest::TempDir dir;
    // The row holds a double quote and a CRLF, so the test can check how bad rows are quoted.
    FakeReader reader{dir.file("t_bad.csv"), {"a\"b", "c\r\nd"}};
    TBadFileCreator bad;
    bad.Init(reader);
    // StartCreate and Finish bracket one run. Each WriteRow takes the reader's current row, and
    // Finish sets HasBadRows.
    bad.StartCreate();
    bad.WriteRow();
    bad.Finish();
    EXPECT_TRUE(bad.HasBadRows);
    // The bad file gets a byte-order mark, quotes every value, doubles quotes and turns the CRLF
    // into one space.
    EXPECT_EQ(bmtest::ReadFile(dir.file("t_bad.csv")), "\xEF\xBB\xBF\"a\"\"b\",\"c d\"\r\n");
    // Python's csv reader reads the row back.
    const std::string py =
        "/usr/bin/python3 -c \"import csv,sys; r=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',"
        "newline=''))); sys.exit(0 if r==[['a\\\"b','c d']] else 1)\" " +
        dir.file("t_bad.csv");
    EXPECT_EQ(std::system(py.c_str()), 0) << py;

    // A later run without bad rows removes the old file and touches nothing before.
    bad.StartCreate();
    EXPECT_TRUE(fs::exists(dir.file("t_bad.csv")));
    bad.Finish();
    EXPECT_FALSE(bad.HasBadRows);
    EXPECT_FALSE(fs::exists(dir.file("t_bad.csv")));
}

TEST(BadFile, UnwritablePlaceFallsBackToTheDocumentsFolder) {
    bmtest::TempDir dir;
    const char* old = std::getenv("XDG_DOCUMENTS_DIR");
    const std::string saved = old ? old : "";
    // The documents folder is pointed at the temp dir, and the old value is saved so it can be
    // restored after Finish, before any check runs.
    setenv("XDG_DOCUMENTS_DIR", dir.path().string().c_str(), 1);
    // The folders in this path do not exist, and the last check shows they are not created. The
    // file goes to a fixed subfolder of the documents folder instead, under the same file name.
    FakeReader reader{dir.file("no/such/folder/t_bad.csv"), {"x", "y"}};
    TBadFileCreator bad;
    bad.Init(reader);
    bad.StartCreate();
    bad.WriteRow();
    bad.Finish();
    if (old) setenv("XDG_DOCUMENTS_DIR", saved.c_str(), 1);
    else unsetenv("XDG_DOCUMENTS_DIR");
    EXPECT_EQ(fs::path(bad.FileName), dir.path() / "Brindlemoor" / "t_bad.csv");
    EXPECT_EQ(bmtest::ReadFile(bad.FileName), "\xEF\xBB\xBF\"x\",\"y\"\r\n");
    EXPECT_FALSE(fs::exists(dir.file("no")));
}

TEST(BadFile, AFileThatCannotBeWrittenIsAnErrorNamingIt) {
    // Neither the given place nor the documents folder can take the file:
    // the refused rows are lost, and the log says so at error level, once.
    bmtest::TempDir dir;
    // "plain" is a regular file, so nothing can be created beneath it. That rules out both the
    // given path plain/t_bad.csv and the documents folder plain/docs.
    bmtest::WriteFile(dir.file("plain"), "x");
    const char* old = std::getenv("XDG_DOCUMENTS_DIR");
    const std::string saved = old ? old : "";
    setenv("XDG_DOCUMENTS_DIR", dir.file("plain/docs").c_str(), 1);
    // Two info-level memory appenders catch what reaches the global log and the "cmdline" logger.
    // They are removed again before the checks.
    TMemoryLogAppender global(0, llInfo), cmdline(0, llInfo);
    TLog::Global().AddAppender(&global);
    TLog::GetLogger("cmdline").AddAppender(&cmdline);
    FakeReader reader{dir.file("plain/t_bad.csv"), {"x", "y"}};
    TBadFileCreator bad;
    bad.Init(reader);
    bad.StartCreate();
    bad.WriteRow();
    // Two rows fail to write, yet each log holds exactly one line, so the lost file is reported
    // once per run, not once per row.
    bad.WriteRow();
    bad.Finish();
    TLog::Global().RemoveAppender(&global);
    TLog::GetLogger("cmdline").RemoveAppender(&cmdline);
    if (old) setenv("XDG_DOCUMENTS_DIR", saved.c_str(), 1);
    else unsetenv("XDG_DOCUMENTS_DIR");
    // HasBadRows stays false because no row was actually kept.
    EXPECT_FALSE(bad.HasBadRows);
    for (const TMemoryLogAppender* log : {&global, &cmdline}) {
        const std::string text = log->GetText();
        ASSERT_EQ(log->Lines.size(), 1u) << text;
        EXPECT_NE(text.find("[error]\tCreate bad file error: "), std::string::npos) << text;
        EXPECT_NE(text.find("t_bad.csv"), std::string::npos) << text;
        EXPECT_NE(text.find("the refused rows are not kept"), std::string::npos) << text;
    }
}
