// Session files written here, read back by Python's configparser in strict
// mode: one section per name, no duplicate keys, values as written.
#include "session/UDEViDISessionObjectFactory.h"
#include "SessionTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

// Builds one shell command that passes the script inline to python3 with the file path as its only
// argument, and sends stderr into stdout so a Python assertion or parse error lands in the
// returned text the test compares. Both strings are wrapped in single quotes, so neither may
// contain a single quote.
std::string RunPython(const std::string& script, const std::string& arg) {
    const std::string cmd = "/usr/bin/python3 -c '" + script + "' '" + arg + "' 2>&1";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return "popen failed";
    std::string out;
    char buf[4096];
    // fread does not add a terminating NUL, so exactly n bytes are appended each pass; the loop
    // ends when fread returns 0 at end of output.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
    return out;
}

// Fails unless every line ends in CRLF with no bare LF. Strict mode raises on a repeated section
// or key. Only "=" splits a key from its value, so the "," and quotes in SelectedItems stay in the
// value. With interpolation off, the "%" in LogFile is read as it stands. optionxform=str keeps
// key case. Latin-1 maps every byte to one character. The dump ends each line with a plain LF.
const char* const Dump = R"(
import configparser, sys
c = configparser.RawConfigParser(strict=True, delimiters=("=",), comment_prefixes=(";",), interpolation=None)
c.optionxform = str
with open(sys.argv[1], encoding="latin-1", newline="") as f:
    text = f.read()
assert "\r\n" in text and "\n" not in text.replace("\r\n", "")
c.read_string(text)
for s in c.sections():
    print("[" + s + "]")
    for k, v in c.items(s):
        print(k + "=" + v)
)";

}  // namespace

TEST(IndependentReader, SavedSessionsAreStrictIniFiles) {
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 not found";
    bmtest::TempDir dir;
    TDEViDISessionObjectFactory factory;
    const std::string src = dir.file("a.uls");
    // The LogFile value holds backslashes and a "%", and SelectedItems holds quotes. These are the
    // characters an INI reader is most likely to alter.
    bmtest::WriteFile(src, sessiontest::Lines({"[SourceDB]", "DBKind=DBF", "[Load]", "ConvertType=TableSetToTable",
                                               "SourceType=TableSet", "DestType=Table", "SourceSchema=SALES",
                                               "ShowViews=1", "SelectedItems=JAN,\"MAR 2024\"", "DestTable=ALL",
                                               "LogFile=C:\\logs\\100% done.log"}));
    auto s = factory.OpenSessionFile(src);
    s->RowsSelectOptions->LoadRowsType = "Part";
    s->RowsSelectOptions->LoadRows = 20;
    const std::string f = dir.file("b.uls");
    // The target already holds a [TargetDB] section. The expected text shows it kept ahead of the
    // written [Load] section, while the source's [SourceDB] does not appear.
    bmtest::WriteFile(f, sessiontest::Lines({"[TargetDB]", "DBKind=Oracle"}));
    s->SaveToFile(f);
    // Every key the session writes is present, empty ones included. SourceTable=JAN appears
    // although the input had no such key: JAN is the first selected item.
    const std::string expected =
        "[TargetDB]\nDBKind=Oracle\n[Load]\nConvertType=TableSetToTable\nSourceType=TableSet\nDestType=Table\n"
        "SourceStoreType=\nSourceSchema=SALES\nShowViews=1\nSelectedItems=JAN,\"MAR 2024\"\nColumns=\nMapColumns=0\n"
        "SourceTable=JAN\nSelectedFields=\nDestSchema=\nDestTable=ALL\nLoadType=0\nSaveToSqlFile=\nSqlToSqlEncoding=\n"
        "DestFields=\nLoadRowsType=Part\nLoadRows=20\nSkipRows=0\nErrorsToAllow=50\nLogFile=C:\\logs\\100% done.log\n";
    EXPECT_EQ(RunPython(Dump, f), expected);
}
