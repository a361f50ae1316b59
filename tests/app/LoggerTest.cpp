/*
 * Unit tests for the logging core: level prefixes, lookup of loggers by name, the file appender's
 * threshold and line format, errors raised by appenders, the global debug log with error capture,
 * memory appender trimming, and lookup from several threads at once. Most tests work on a local
 * TLogger with its own appender. The debug-log test changes global state (capture attached, report
 * handler set) and undoes it at its end, in reverse order.
 */
#include "core/UDebugLog.h"
#include "core/UFileLogAppender.h"
#include "core/ULogger.h"
#include "core/UMemoryLogAppender.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <thread>

namespace {
// std::getline splits only on '\n', so a line written with CR LF keeps its '\r'; that is why the
// regex at the first file line ends in \r.
std::vector<std::string> FileLines(const std::string& f) {
    std::vector<std::string> lines;
    std::istringstream in(bmtest::ReadFile(f));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}
// Matches the bracketed stamp that starts every file line: a four-digit year, the date, the time
// with milliseconds after a colon, then one blank.
const std::regex Stamp(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3}\] )");
}  // namespace

TEST(Logger, LevelPrefixes) {
    EXPECT_EQ(LogLevelPrefix(llDebug), "[debug]\t");
    EXPECT_EQ(LogLevelPrefix(llInfo), "[info]\t");
    EXPECT_EQ(LogLevelPrefix(llWarn), "[warn]\t");
    EXPECT_EQ(LogLevelPrefix(llError), "[error]\t");
    EXPECT_EQ(LogLevelPrefix(llFatal), "[fatal]\t");
    // A value outside the known levels falls back to the debug prefix.
    EXPECT_EQ(LogLevelPrefix(17), "[debug]\t");
}

TEST(Logger, NamesAreCaseInsensitive) {
    // "global" in lower case returns the very object Global() returns, so names are compared
    // without regard to case.
    EXPECT_EQ(&TLog::GetLogger("global"), &TLog::Global());
    EXPECT_NE(&TLog::GetLogger("cmdline"), &TLog::Global());
}

TEST(Logger, CommandLineFileLinesFollowThresholdAndFormat) {
    bmtest::TempDir dir;
    const std::string f = dir.file("run.log");
    TLogger logger("test-file");
    // The threshold is llInfo, so the Debug call below writes nothing: four calls give three
    // lines.
    TFileLogAppender appender(f, llInfo);
    logger.AddAppender(&appender);
    logger.Info("y");
    logger.Debug("y");
    logger.Error("first");
    logger.Error("second");
    const auto lines = FileLines(f);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(
        std::regex_match(lines[0], std::regex(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3}\] \[info\]\ty\r)")))
        << lines[0];
    EXPECT_TRUE(std::regex_search(lines[1], Stamp));
    EXPECT_NE(lines[1].find("[error]\tfirst"), std::string::npos);
    EXPECT_NE(lines[2].find("[error]\tsecond"), std::string::npos);  // order kept within a millisecond
}

TEST(Logger, EmptyFileNameSwallowsAndUnwritableFileRaises) {
    TLogger logger("test-errors");
    // With an empty file name the appender writes nowhere and raises nothing; a path in a missing
    // folder makes the write throw std::runtime_error.
    TFileLogAppender silent("", llDebug);
    logger.AddAppender(&silent);
    EXPECT_NO_THROW(logger.Error("nowhere"));
    silent.FileName = "/nonexistent-folder/x.log";
    EXPECT_THROW(logger.Error("fails"), std::runtime_error);
}

TEST(Logger, GlobalErrorReachesDebugLogAndCaptureDebugOnlyTheDebugLog) {
    InitDebugLog();
    AttachErrorCapture();
    // Cleared after attaching, so entries written by earlier tests do not count as captured.
    ClearDebugLog();
    TLog::Global().Debug("only-debug");
    EXPECT_FALSE(HasCapturedErrors());
    TLog::Global().Error("x");
    EXPECT_TRUE(HasCapturedErrors());
    // Each captured entry has a tab before its level prefix and ends in CR LF.
    EXPECT_NE(ErrorCapture()->GetText().find("\t[error]\tx\r\n"), std::string::npos);
    const std::string debug = GetDebugLog();
    EXPECT_NE(debug.find("[debug]\tonly-debug"), std::string::npos);
    EXPECT_NE(debug.find("[error]\tx"), std::string::npos);
    std::string reported;
    SetErrorReportHandler([&](const std::string& m, const std::string&) { reported = m; });
    // The handler receives the given message, and reporting empties the capture.
    ReportCapturedErrors("Convert Has Exception.");
    EXPECT_EQ(reported, "Convert Has Exception.");
    EXPECT_FALSE(HasCapturedErrors());
    SetErrorReportHandler(nullptr);
    DetachErrorCapture();
}

TEST(MemoryLogAppender, TrimsOnEvery1001stAppend) {
    TMemoryLogAppender mem(1024);
    const std::string line(40, 'a');
    for (int i = 0; i < 1000; ++i) mem.Append(line);
    // 1000 lines of 40 characters make 40000 characters, yet nothing is trimmed before the 1001st
    // append.
    EXPECT_EQ(mem.Lines.size(), 1000u);  // far beyond 1024 characters, not trimmed yet
    const std::string before = mem.GetText() + "";
    mem.Append(line);  // the 1001st append trims
    const std::string text = mem.GetText();
    ASSERT_EQ(text.substr(0, 6), "......");
    // "......" + the last 1018 characters of the joined text (+ the CR LF the
    // last line gets again when joined).
    EXPECT_LE(text.size(), 1024u + 2);
    // Trimming also resets the append counter, so the next trim comes after another 1001 appends.
    EXPECT_EQ(mem.AppendCount, 0);
    for (int i = 0; i < 1000; ++i) mem.Append(line);
    EXPECT_GT(mem.GetText().size(), 30000u);  // no trim before the next 1001st append
    mem.Append(line);
    EXPECT_LE(mem.GetText().size(), 1024u + 2);
}

TEST(MemoryLogAppender, UnboundedWhenMaxSizeIsZero) {
    TMemoryLogAppender mem(0);
    for (int i = 0; i < 2500; ++i) mem.Append("line");
    EXPECT_EQ(mem.Lines.size(), 2500u);
}

// Loggers asked for from several threads at once: one logger per name, each
// the same object for every thread, "Global" included.
TEST(Logger, LoggersAskedForFromSeveralThreads) {
    constexpr int Threads = 4, Names = 200;
    std::vector<std::vector<TLogger*>> seen(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([t, &seen]() {
            for (int k = 0; k < Names; ++k) {
                // Since 7 and 200 share no factor, k = 0..199 visits each of the 200 names once
                // per thread, from offset t*13 (t = 1 starts at 13).
                const int n = (k * 7 + t * 13) % Names;
                // Odd threads use "Threads-" and even ones "THREADS-", so two spellings of each
                // name race to create one logger.
                seen[t].push_back(&TLog::GetLogger((t % 2 ? "Threads-" : "THREADS-") + std::to_string(n)));
                seen[t].push_back(&TLog::Global());
            }
        });
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < Threads; ++t) {
        ASSERT_EQ(seen[t].size(), 2u * Names);
        for (int k = 0; k < Names; ++k) {
            const int n = (k * 7 + t * 13) % Names;
            // A lookup made after every thread has joined, in a third spelling, must return the
            // pointer each thread saw.
            EXPECT_EQ(seen[t][2 * k], &TLog::GetLogger("threads-" + std::to_string(n)));
            EXPECT_EQ(seen[t][2 * k + 1], &TLog::GetLogger("global"));
        }
    }
}
