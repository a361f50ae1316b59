/*
 * Tests the two option groups a run reads from a session section: row selection and miscellaneous
 * settings. Each group appends its keys to an existing INI section with SaveToFile, and reads them
 * back with LoadFromFile. LoadFromFile falls back to defaults for missing or unreadable values.
 * The tests also cover Equals, the row window a "Part" selection gives over a table's total, and
 * how a log file is emptied or proposed.
 */
#include "session/UConvertMiscOptions.h"
#include "session/UConvertRowsSelectOptions.h"
#include "SessionTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using sessiontest::ErrorOf;
using sessiontest::Lines;

// Rows are saved before misc, so their keys follow the existing ConvertType line in that order.
// Reloading through "load" and "LOAD" shows that the section name is matched without regard to
// case.
TEST(RunOptions, KeysAreWrittenInOrderAfterOtherKeys) {
    bmtest::TempDir dir;
    const std::string f = dir.file("a.uld");
    bmtest::WriteFile(f, Lines({"[Load]", "ConvertType=TableToTable"}));
    TConvertRowsSelectOptions rows;
    rows.LoadRowsType = "Part";
    rows.LoadRows = 100;
    rows.SkipRows = 10;
    TConvertMiscOptions misc;
    misc.ErrorsToAllow = 7;
    misc.LogFile = "C:\\logs\\run one.log";
    rows.SaveToFile(f, "Load");
    misc.SaveToFile(f, "Load");
    EXPECT_EQ(bmtest::ReadFile(f), Lines({"[Load]", "ConvertType=TableToTable", "LoadRowsType=Part", "LoadRows=100",
                                          "SkipRows=10", "ErrorsToAllow=7", "LogFile=C:\\logs\\run one.log"}));
    TConvertRowsSelectOptions rows2;
    TConvertMiscOptions misc2;
    rows2.LoadFromFile(f, "load");
    misc2.LoadFromFile(f, "LOAD");
    EXPECT_TRUE(rows2.Equals(rows));
    EXPECT_TRUE(misc2.Equals(misc));
}

TEST(RunOptions, DefaultsAndValuesOfTheWrongType) {
    bmtest::TempDir dir;
    const std::string f = dir.file("a.uld");
    struct Case {
        std::string keys;
        std::string loadRowsType;
        int loadRows, skipRows, errorsToAllow;
    };
    // A missing key loads as LoadRows 0, SkipRows 0 and ErrorsToAllow 50, while a newly built
    // object has ErrorsToAllow 0. A padded, quoted value is trimmed and unquoted, and 0x10 reads
    // as 16. Text, fractions, "True" and numbers past the int range all fall back to the default,
    // and negative numbers are kept.
    const Case cases[] = {
        {"", "", 0, 0, 50},
        {"ErrorsToAllow=0", "", 0, 0, 0},
        {"LoadRowsType= \"part\" \r\nLoadRows=0x10\r\nSkipRows=3", "part", 16, 3, 50},
        {"LoadRows=abc\r\nSkipRows=1.5\r\nErrorsToAllow=True", "", 0, 0, 50},
        {"LoadRows=99999999999999999999\r\nErrorsToAllow=4294967296", "", 0, 0, 50},
        {"LoadRows=-5\r\nErrorsToAllow=-1", "", -5, 0, -1},
    };
    for (const Case& c : cases) {
        bmtest::WriteFile(f, "[Load]\r\n" + c.keys + "\r\n");
        TConvertRowsSelectOptions rows;
        TConvertMiscOptions misc;
        rows.LoadFromFile(f, "Load");
        misc.LoadFromFile(f, "Load");
        EXPECT_EQ(rows.LoadRowsType, c.loadRowsType) << c.keys;
        EXPECT_EQ(rows.LoadRows, c.loadRows) << c.keys;
        EXPECT_EQ(rows.SkipRows, c.skipRows) << c.keys;
        EXPECT_EQ(misc.ErrorsToAllow, c.errorsToAllow) << c.keys;
        EXPECT_EQ(misc.LogFile, "");
    }
    TConvertRowsSelectOptions fresh;
    TConvertMiscOptions freshMisc;
    EXPECT_EQ(fresh.LoadRowsType, "");
    EXPECT_EQ(freshMisc.ErrorsToAllow, 0);
}

// Equals compares LoadRowsType and LogFile case-sensitively, and any differing number makes two
// objects unequal. A misc object never equals a rows object.
TEST(RunOptions, Equality) {
    TConvertRowsSelectOptions a, b;
    EXPECT_TRUE(a.Equals(b));
    b.LoadRowsType = "part";
    a.LoadRowsType = "Part";
    EXPECT_FALSE(a.Equals(b));  // case-sensitive
    b.LoadRowsType = "Part";
    EXPECT_TRUE(a.Equals(b));
    b.SkipRows = 1;
    EXPECT_FALSE(a.Equals(b));
    TConvertMiscOptions m, n;
    n.LogFile = "A.log";
    m.LogFile = "a.log";
    EXPECT_FALSE(m.Equals(n));
    m.LogFile = "A.log";
    EXPECT_TRUE(m.Equals(n));
    n.ErrorsToAllow = 3;
    EXPECT_FALSE(m.Equals(n));
    EXPECT_FALSE(m.Equals(a));
}

TEST(RunOptions, RowsWindow) {
    struct Case {
        const char* type;
        int loadRows, skipRows;
        long long total, expected;
    };
    // "Part" in any case gives min(LoadRows, total - SkipRows): with 100, 10 and 50 that is 40,
    // and with a total of 1000 it is 100. Any other type, empty included, gives the whole total. A
    // total of 0 gives 0 even with 10 rows to skip.
    const Case cases[] = {
        {"Part", 100, 10, 1000, 100}, {"part", 100, 10, 1000, 100}, {"All", 100, 10, 1000, 1000},
        {"", 5, 10, 1000, 1000},      {"Part", 1, 10, 11, 1},       {"Part", 0, 0, 50, 0},
        {"Part", 100, 10, 50, 40},    {"Part", 100, 0, 0, 0},       {"Part", 100, 10, 0, 0},
    };
    for (const Case& c : cases) {
        TConvertRowsSelectOptions o;
        o.LoadRowsType = c.type;
        o.LoadRows = c.loadRows;
        o.SkipRows = c.skipRows;
        EXPECT_EQ(o.WindowRowCount(c.total), c.expected) << c.type << " " << c.total;
    }
    // FirstRow is SkipRows + 1. A nonzero total that is not above SkipRows throws the quoted
    // error, as 10 against 10 does here.
    TConvertRowsSelectOptions o;
    o.LoadRowsType = "Part";
    o.LoadRows = 100;
    o.SkipRows = 10;
    EXPECT_EQ(o.FirstRow(), 11);
    EXPECT_EQ(ErrorOf([&] { o.WindowRowCount(10); }), "Error: Skip rows (10) >= Total rows (10)");
}

// PrepareLogFile leaves an existing file holding just one CRLF and returns true. When the folder
// is missing, it returns false and puts the system error text into message. ProposedLogFile lies
// in a fixed folder, with a file name of eight characters plus ".log".
TEST(RunOptions, ChosenLogFileIsEmptiedAtOnce) {
    bmtest::TempDir dir;
    const std::string f = dir.file("run.log");
    bmtest::WriteFile(f, "old log text\r\nmore\r\n");
    std::string message;
    EXPECT_TRUE(TConvertMiscOptions::PrepareLogFile(f, message));
    EXPECT_EQ(bmtest::ReadFile(f), "\r\n");
    const std::string bad = dir.file("no-such-folder/run.log");
    EXPECT_FALSE(TConvertMiscOptions::PrepareLogFile(bad, message));
    EXPECT_EQ(message,
              "Can not create log file \"" + bad + "\": No such file or directory, please select another file.");
    const std::string proposed = TConvertMiscOptions::ProposedLogFile();
    EXPECT_NE(proposed.find("/Brindlemoor/"), std::string::npos);
    EXPECT_EQ(proposed.size() - proposed.rfind('/'), std::string("/20261213.log").size());
}
