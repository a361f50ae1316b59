// Progress arithmetic, the convert status, the window and log outputers, the
// batch outputers and the terminal progress line, driven with a settable
// clock and recording stand-ins for the window controls.
#include "engine/UConvertStatus.h"
#include "engine/UGridBatchOutputer.h"
#include "engine/ULogConvertOutputer.h"
#include "engine/UProgressBatchOutputer.h"
#include "engine/UProgressConvertOutputer.h"
#include "engine/UTerminalProgress.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <sstream>

namespace {

// A clock in milliseconds whose time the test sets by hand. Fn captures this, so the clock must
// outlive whatever holds the function. TPage declares Clock first, so it is built before and
// destroyed after the objects that read it.
struct TFakeClock {
    double Now = 1000000;
    std::function<double()> Fn() {
        return [this] { return Now; };
    }
};

// Keeps the last value given to each window control. StatusWrites counts the status redraws so
// tests can measure how often a line is drawn.
struct TRecordingDisplay : TProgressDisplay {
    int64_t Max = 0, Position = 0;
    std::string Status, Percent, Error;
    int StatusWrites = 0;
    bool Prepared = false;
    void Prepare() override { Prepared = true; }
    int64_t BarMax() const override { return Max; }
    void SetBarMax(int64_t m) override { Max = m; }
    void SetBarPosition(int64_t p) override { Position = p; }
    std::string StatusText() const override { return Status; }
    void SetStatusText(const std::string& t) override {
        Status = t;
        ++StatusWrites;
    }
    void SetPercentText(const std::string& t) override { Percent = t; }
    void SetErrorText(const std::string& t) override { Error = t; }
};

// Keeps every line added to the output box, in order; Clear empties it.
struct TRecordingBox : TOutputBox {
    std::vector<std::string> Lines;
    void Clear() override { Lines.clear(); }
    void AddLine(const std::string& t) override { Lines.push_back(t); }
};

// The texts of a log file without their timestamps; every line must carry one.
std::vector<std::string> LogLines(const std::string& file) {
    // Requires every line to carry a timestamp with milliseconds and a CRLF. Each match must start
    // exactly where the one before ended, and together they must cover the whole text, so any line
    // without a timestamp or any trailing text fails the test.
    std::vector<std::string> out;
    const std::string text = bmtest::ReadFile(file);
    const std::regex line(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] ([^\r\n]*)\r\n)");
    size_t consumed = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) {
        EXPECT_EQ(static_cast<size_t>(it->position()), consumed) << "malformed log text: " << text;
        consumed = it->position() + it->length();
        out.push_back((*it)[1]);
    }
    EXPECT_EQ(consumed, text.size()) << text;
    return out;
}

// A status, a page outputer bound to it and recording controls.
struct TPage {
    TFakeClock Clock;
    TConvertStatus Status;
    TRecordingDisplay Display;
    TRecordingBox Box;
    TProgressConvertOutputer Outputer;
    // The status and the outputer's monitor read the same fake clock, so elapsed and remaining
    // times follow Clock.Now alone. AttachStatus hooks the outputer into the status events after
    // SetStatus has given it that status.
    TPage() {
        Status.Clock = Clock.Fn();
        Outputer.Monitor.Clock = Clock.Fn();
        Outputer.Bind(&Display, &Box);
        Outputer.SetStatus(&Status);
        Outputer.AttachStatus();
    }
};

}  // namespace

TEST(ProgressArithmetic, TimeText) {
    const struct {
        double ms;
        const char* text;
    } cases[] = {
        {3723400, "01:02:03"}, {500, "00:00:00"},        {1500, "00:00:02"},     {2500, "00:00:02"},
        {0, "00:00:00"},       {-20, "00:00:00"},        {59400, "00:00:59"},    {59500, "00:01:00"},
        {3599500, "01:00:00"}, {360000000, "100:00:00"}, {86399000, "23:59:59"},
    };
    // FormatElapsedTime rounds to the nearest second, and exact halves go to the even second: 1500
    // gives 2, 2500 gives 2, 500 gives 0, 59500 gives 60 and so 00:01:00. Negative times show as
    // zero, and hours go past 24, as in 100:00:00.
    for (const auto& c : cases) EXPECT_EQ(FormatElapsedTime(c.ms), c.text) << c.ms;
}

TEST(ProgressArithmetic, RemainingPercentRateInterval) {
    // Remaining time is elapsed × (total − done) / done: 1000 × 75 / 25 = 3000. It is 0 when
    // nothing is done yet, when the total is zero or unknown, or when done has reached or passed
    // the total.
    EXPECT_DOUBLE_EQ(RemainingMs(1000, 25, 100), 3000);
    EXPECT_DOUBLE_EQ(RemainingMs(1000, 100, 100), 0);
    EXPECT_DOUBLE_EQ(RemainingMs(1000, 0, 100), 0);
    EXPECT_DOUBLE_EQ(RemainingMs(1000, 10, 0), 0);
    EXPECT_DOUBLE_EQ(RemainingMs(1000, 10, -1), 0);
    EXPECT_DOUBLE_EQ(RemainingMs(1000, 150, 100), 0);

    // Percent is rounded, so 1/3 gives 33 and 2/3 gives 67. An unknown total (−1) gives empty
    // text.
    EXPECT_EQ(PercentText(50, 100), "50 %");
    EXPECT_EQ(PercentText(1, 3), "33 %");
    EXPECT_EQ(PercentText(2, 3), "67 %");
    EXPECT_EQ(PercentText(0, 100), "0 %");
    EXPECT_EQ(PercentText(5, -1), "");

    // Rows per second is rows × 1000 / ms: 500 rows in 2000 ms gives 250. Zero elapsed time gives
    // 0 rather than dividing by zero.
    EXPECT_DOUBLE_EQ(RowsPerSecond(500, 2000), 250);
    EXPECT_DOUBLE_EQ(RowsPerSecond(500, 0), 0);

    const struct {
        int64_t total;
        int interval;
    } cases[] = {
        {-1, 1},    {0, 1},     {50, 1},      {99, 1},      {100, 1},       {101, 2},
        {5000, 50}, {5001, 51}, {10000, 100}, {10001, 100}, {2000000, 100},
    };
    // The interval works like the total divided by 100, rounded up and kept between 1 and 100. So
    // 101 gives 2, 5001 gives 51, 10001 gives 100, and −1 and 0 give 1: about one redraw per
    // percent.
    for (const auto& c : cases) EXPECT_EQ(UpdateIntervalForTotal(c.total), c.interval) << c.total;
}

TEST(ConvertStatus, StartEndAndTotalCorrection) {
    TFakeClock clock;
    TConvertStatus s;
    s.Clock = clock.Fn();
    std::vector<std::string> fired;
    s.OnStart = [&](TConvertStatus&) { fired.push_back("start"); };
    s.OnEnd = [&](TConvertStatus&) { fired.push_back("end"); };
    s.OnError = [&](TConvertStatus&) { fired.push_back("error"); };
    s.OnStop = [&](TConvertStatus&) { fired.push_back("stop"); };
    s.OnProgress = [&](TConvertStatus&) { fired.push_back("progress"); };
    s.ConvertedRows = 5;
    s.ErrorCount = 2;
    s.StopReason = "x";
    s.LastError = "y";
    s.TotalRows = 10;
    // Start clears the counters, the stop reason and the last error, but keeps TotalRows, which is
    // set beforehand. It also takes StartTick from the clock. The events below reach their
    // handlers in the order they are fired.
    s.Start();
    EXPECT_EQ(s.ConvertedRows, 0);
    EXPECT_EQ(s.ErrorCount, 0);
    EXPECT_EQ(s.StopReason, "");
    EXPECT_EQ(s.LastError, "");
    EXPECT_EQ(s.TotalRows, 10);
    EXPECT_EQ(s.StartTick, clock.Now);
    clock.Now += 2500;
    EXPECT_DOUBLE_EQ(s.ElapsedMs(), 2500);
    s.FireProgress();
    s.FireError();
    s.FireStop();
    s.End();
    EXPECT_EQ(s.EndTick, clock.Now);
    EXPECT_EQ(fired, (std::vector<std::string>{"start", "progress", "error", "stop", "end"}));

    s.ConvertedRows = 7;
    s.ErrorCount = 1;
    // CorrectTotal changes the total only when there were no errors. With one error it stays 10;
    // with none it becomes the converted count, 7.
    s.CorrectTotal();
    EXPECT_EQ(s.TotalRows, 10);
    s.ErrorCount = 0;
    s.CorrectTotal();
    EXPECT_EQ(s.TotalRows, 7);
}

TEST(ConvertOutputer, EventsAfterTheOutputerIsGoneDoNothing) {
    TConvertStatus s;
    {
        TLogConvertOutputer o;
        o.SetStatus(&s);
        o.AttachStatus();
    }
    s.LastError = "late";
    s.Start();
    s.FireError();
    s.FireStop();
    s.FireProgress();
    s.End();
    SUCCEED();
}

TEST(ProgressConvertOutputer, RedrawIntervalFollowsTheTotal) {
    const struct {
        int64_t total;
        int interval;
    } cases[] = {{50, 1}, {5000, 50}, {2000000, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        TPage p;
        p.Status.TotalRows = c.total;
        // Start sets the redraw interval from the total and draws a first line at zero.
        p.Status.Start();
        EXPECT_EQ(p.Outputer.Monitor.UpdateInterval, c.interval);
        EXPECT_EQ(p.Display.Max, c.total);
        EXPECT_EQ(p.Display.Status,
                  "0 records / " + std::to_string(c.total) + " records    Elapsed: 00:00:00    Remaining: 00:00:00");
        EXPECT_EQ(p.Display.Percent, "0 %");
        const int before = p.Display.StatusWrites;
        for (int64_t d = 1; d <= 200; ++d) {
            p.Status.ConvertedRows = d;
            p.Status.FireProgress();
        }
        // Over 200 progress events the status is rewritten once per multiple of the interval: 200
        // times for interval 1, 4 times for 50 and 2 times for 100.
        EXPECT_EQ(p.Display.StatusWrites - before, 200 / c.interval);
        // The bar stops at the last multiple reached and is capped at the total: with total 50 and
        // interval 1 it ends at 50, not 200.
        EXPECT_EQ(p.Display.Position, std::min<int64_t>(200 - 200 % c.interval, c.total))
            << "the bar stays within its maximum";
    }
}

TEST(ProgressConvertOutputer, StatusLineAndPercent) {
    TPage p;
    p.Status.TotalRows = 100;
    p.Status.Start();
    p.Clock.Now += 1000;
    p.Status.ConvertedRows = 25;
    p.Status.FireProgress();
    // After 1000 ms with 25 of 100 rows done, remaining is 1000 × 75 / 25 = 3000 ms, shown as
    // 00:00:03.
    EXPECT_EQ(p.Display.Status, "25 records / 100 records    Elapsed: 00:00:01    Remaining: 00:00:03");
    EXPECT_EQ(p.Display.Percent, "25 %");
    EXPECT_EQ(p.Display.Position, 25);
    EXPECT_TRUE(p.Display.Prepared);
}

TEST(ProgressConvertOutputer, UnknownTotal) {
    TPage p;
    p.Status.TotalRows = -1;
    p.Status.Start();
    EXPECT_TRUE(p.Outputer.Monitor.TotalUnknown);
    for (int64_t d = 1; d <= 7; ++d) {
        p.Status.ConvertedRows = d;
        p.Status.FireProgress();
        // With an unknown total, the bar maximum stays one ahead of the position so the bar never
        // looks full. The status shows "> n", and End then sets the maximum to the final count.
        EXPECT_EQ(p.Display.Max, d + 1);
        EXPECT_EQ(p.Display.Position, d);
    }
    EXPECT_EQ(p.Display.Percent, "");
    EXPECT_EQ(p.Display.Status, "7 records / > 7 records    Elapsed: 00:00:00    Remaining: 00:00:00");
    p.Status.End();
    EXPECT_EQ(p.Display.Max, 7);
    EXPECT_EQ(p.Display.Position, 7);
    EXPECT_EQ(p.Display.Percent, "");
}

TEST(ProgressConvertOutputer, EndLineWithErrorsAndDescriptions) {
    bmtest::TempDir dir;
    TPage p;
    p.Outputer.LogFileName = dir.file("run.log");
    p.Status.TotalRows = 100;
    p.Status.Start();
    p.Status.SourceDesc = "From Table: CUSTOMER";
    p.Status.DestDesc = "To Table: \"APP\".\"CUSTOMER\"";
    p.Clock.Now += 5000;
    p.Status.ConvertedRows = 97;
    p.Status.ErrorCount = 3;
    p.Status.LastError = "Write error: ORA-00001";
    // FireError puts LastError into the box and the log at once. End then adds the one end line
    // after it, built from count, elapsed time, source, destination and error count.
    p.Status.FireError();
    p.Status.End();
    const std::string end =
        "97 records,    Elapsed: 00:00:05.    From Table: CUSTOMER,    To Table: \"APP\".\"CUSTOMER\".    "
        "3 rows can not convert.";
    EXPECT_EQ(p.Display.Status, end);
    EXPECT_EQ(p.Display.Error, "Error, please see log.    ");
    EXPECT_EQ(p.Display.Position, 97);
    EXPECT_EQ(p.Display.Percent, "97 %");
    EXPECT_EQ(p.Box.Lines, (std::vector<std::string>{"Write error: ORA-00001", end}));
    EXPECT_THAT(LogLines(dir.file("run.log")), testing::ElementsAre("Write error: ORA-00001", end));

    // Clear empties the box and resets the status text, the error text and the bar.
    p.Outputer.Clear();
    EXPECT_TRUE(p.Box.Lines.empty());
    EXPECT_EQ(p.Display.Status, "");
    EXPECT_EQ(p.Display.Error, "");
    EXPECT_EQ(p.Display.Position, 0);
}

TEST(ProgressConvertOutputer, EndTextVariants) {
    TConvertStatus s;
    TFakeClock clock;
    s.Clock = clock.Fn();
    s.StartTick = clock.Now - 1500;
    s.ConvertedRows = 100;
    // The source and destination are added only when both are set, so the source alone changes
    // nothing. 1500 ms rounds to 00:00:02.
    EXPECT_EQ(TProgressConvertOutputer::EndText(s), "100 records,    Elapsed: 00:00:02.    ");
    EXPECT_EQ(TProgressConvertOutputer::EndErrorText(s), "");
    s.SourceDesc = "From Query: q";
    EXPECT_EQ(TProgressConvertOutputer::EndText(s), "100 records,    Elapsed: 00:00:02.    ");
    s.StopReason = "Maxinum error count (2) exceeded. ";
    EXPECT_EQ(TProgressConvertOutputer::EndErrorText(s), "Maxinum error count (2) exceeded. ");
    s.LastError = "e";
    // A stop reason alone is shown as it is; with a last error set, the "see log" text comes
    // before it.
    EXPECT_EQ(TProgressConvertOutputer::EndErrorText(s),
              "Error, please see log.    Maxinum error count (2) exceeded. ");

    TPage p;
    p.Status.TotalRows = 10;
    p.Status.Start();
    p.Status.ConvertedRows = 10;
    p.Status.End();
    EXPECT_EQ(p.Display.Error, "");
    p.Status.StopReason = "Stopped by user";
    p.Status.FireStop();
    // The box still holds only the end line from End; the stop event adds nothing to it.
    EXPECT_TRUE(p.Box.Lines.size() == 1) << "HandleStop of the page shows nothing";
}

TEST(LogConvertOutputer, WritesErrorsStopsAndEndLines) {
    bmtest::TempDir dir;
    TFakeClock clock;
    TConvertStatus s;
    s.Clock = clock.Fn();
    TLogConvertOutputer o;
    o.LogFileName = dir.file("cmd.log");
    o.SetStatus(&s);
    o.AttachStatus();
    s.TotalRows = 100;
    s.Start();
    s.ConvertedRows = 50;
    s.FireProgress();
    s.LastError = "bad value";
    s.FireError();
    s.StopReason = "Maxinum error count (2) exceeded. ";
    s.FireStop();
    s.SourceDesc = "From Table: A";
    s.DestDesc = "To File: a.sql";
    clock.Now += 3723400;
    s.ConvertedRows = 97;
    s.ErrorCount = 3;
    s.End();
    // The error, the stop reason, the source and the destination each get their own timestamped
    // line, then the end line; progress events write nothing. 3723400 ms is 01:02:03, and the
    // error count is added after it.
    EXPECT_THAT(LogLines(dir.file("cmd.log")),
                testing::ElementsAre("bad value", "Maxinum error count (2) exceeded. ", "From Table: A",
                                     "To File: a.sql", "97 records    Elapsed: 01:02:03.  3 rows can not convert."));
    s.ErrorCount = 0;
    s.DestDesc.clear();
    // With no errors and no destination, the end text is only the count and the elapsed time.
    EXPECT_EQ(TLogConvertOutputer::EndText(s), "97 records    Elapsed: 01:02:03");
}

TEST(ProgressBatchOutputer, FailedItemsDoNotAdvance) {
    TFakeClock clock;
    TRecordingDisplay display;
    TProgressBatchOutputer b;
    b.Monitor.Clock = clock.Fn();
    b.Monitor.Bind(&display);
    b.Monitor.UnitWord = "tables";
    b.Monitor.UpdateInterval = 1;
    b.Start();
    b.SetItemCount(3);
    const struct {
        const char* name;
        const char* outcome;
        int64_t rows;
    } items[] = {{"A", "Success", 10}, {"B", "Failed", 0}, {"C", "Partly", 20}};
    for (const auto& it : items) {
        b.SetItemName(it.name);
        b.SetStatus(it.outcome);
        // A failed item gets no count and does not advance ItemsDone, so 2 of 3 items done shows
        // 67 %.
        if (std::string(it.outcome) != "Failed") b.SetCount(it.rows);
        b.SetDest(std::string("T_") + it.name);
    }
    EXPECT_EQ(b.ItemsDone, 2);
    EXPECT_EQ(display.Max, 3);
    EXPECT_EQ(display.Position, 2);
    EXPECT_EQ(display.Percent, "67 %");
    EXPECT_EQ(display.Status, "2 tables / 3 tables    Elapsed: 00:00:00    Remaining: 00:00:00");
    // Finish adds the total records to the last status line.
    b.Finish(30);
    EXPECT_EQ(display.Status, "2 tables / 3 tables    Elapsed: 00:00:00    Remaining: 00:00:00    Total Records: 30");
    b.Message("Convert Failed");
    EXPECT_EQ(display.Error, "Convert Failed");
    // Start resets the finished-item count and clears the status text.
    b.Start();
    EXPECT_EQ(b.ItemsDone, 0);
    EXPECT_EQ(display.Status, "");
}

namespace {

// Cells are stored as [row][column], while the interface passes (column, row). Column 3 is the
// destination column, and its kind can be set per test.
struct TFakeGrid : TBatchGrid {
    std::vector<std::vector<std::string>> Rows;  // [row][column]
    std::vector<std::string> DestChoices;
    TGridColumnKind DestKind = TGridColumnKind::gckText;
    int RowCount() const override { return static_cast<int>(Rows.size()); }
    std::string Cell(int c, int r) const override { return Rows[r][c]; }
    void SetCell(int c, int r, const std::string& t) override { Rows[r][c] = t; }
    TGridColumnKind ColumnKind(int c) const override { return c == 3 ? DestKind : TGridColumnKind::gckText; }
    std::vector<std::string> Choices(int) const override { return DestChoices; }
    void AddChoice(int, const std::string& t) override { DestChoices.push_back(t); }
};

}  // namespace

TEST(GridBatchOutputer, FillsTheRowOfTheItem) {
    TFakeGrid g;
    g.Rows = {{"Name", "Status", "Count", "Dest"},
              {"orders", "old", "5", ""},
              {"ORDERS", "old", "6", ""},
              {"Items", "", "", ""}};
    g.DestKind = TGridColumnKind::gckList;
    g.DestChoices = {"T1"};
    TGridBatchOutputer b;
    b.Grid = &g;
    b.FixedRows = 1;
    // Start clears status, count and destination in every row below FixedRows and keeps the item
    // names.
    b.Start();
    EXPECT_EQ(g.Rows[0], (std::vector<std::string>{"Name", "Status", "Count", "Dest"}));
    EXPECT_EQ(g.Rows[1], (std::vector<std::string>{"orders", "", "", ""}));

    // Name matching ignores case ("items" finds "Items"). With "orders" and "ORDERS" both present,
    // "ORDERS" lands on row 2.
    b.SetItemName("ORDERS");
    EXPECT_EQ(b.CurrentRow, 2);
    b.SetStatus("Success");
    b.SetCount(1234);
    b.SetDest("T1");
    EXPECT_EQ(g.Rows[2], (std::vector<std::string>{"ORDERS", "Success", "1234", "T1"}));
    // In a list column, SetDest adds a choice only when it is new: T1 is not added again, while
    // T_ITEMS is appended.
    EXPECT_EQ(g.DestChoices, (std::vector<std::string>{"T1"}));

    b.SetItemName("items");
    EXPECT_EQ(b.CurrentRow, 3);
    b.SetStatus("Failed");
    b.SetDest("T_ITEMS");
    EXPECT_EQ(g.Rows[3], (std::vector<std::string>{"Items", "Failed", "", "T_ITEMS"}));
    EXPECT_EQ(g.DestChoices, (std::vector<std::string>{"T1", "T_ITEMS"}));

    // Rows above FixedRows are not searched, and a name with no match leaves CurrentRow at −1. The
    // setters then write nothing, so the header cell stays "Status".
    b.SetItemName("Name");  // the header row is never an item
    EXPECT_EQ(b.CurrentRow, -1);
    b.SetStatus("Success");
    b.SetItemName("unknown");
    b.SetCount(1);
    EXPECT_EQ(g.Rows[0][1], "Status");

    // The colour is chosen by the exact status text; lowercase "success" and empty text both fall
    // back to olive.
    EXPECT_EQ(BatchStatusColour("Failed"), TBatchStatusColour::bscRed);
    EXPECT_EQ(BatchStatusColour("Partly"), TBatchStatusColour::bscPurple);
    EXPECT_EQ(BatchStatusColour("Success"), TBatchStatusColour::bscGreen);
    EXPECT_EQ(BatchStatusColour("success"), TBatchStatusColour::bscOlive);
    EXPECT_EQ(BatchStatusColour(""), TBatchStatusColour::bscOlive);
}

TEST(MockProgressMonitor, AcceptsEverything) {
    std::unique_ptr<TProgressMonitor> m = std::make_unique<TMockProgressMonitor>();
    m->SetMax(10);
    m->Update(5);
    m->SetPosition(6);
    m->SetStatusText("s");
    m->SetErrorText("e");
    m->Reset();
    // The mock takes every call with no effect and keeps the default unit word.
    EXPECT_EQ(m->UnitWord, "records");
}

TEST(TerminalProgress, LineText) {
    // 5000 of 10000 rows in 2000 ms gives 50 %, 2500 rows/s and 2000 × 5000 / 5000 ms remaining.
    // An unknown total drops the total, the percent and the remaining time.
    EXPECT_EQ(FormatTerminalProgressLine(5000, 10000, 2000),
              "5000 / 10000 records  50 %  2500 records/s  Elapsed: 00:00:02  Remaining: 00:00:02");
    EXPECT_EQ(FormatTerminalProgressLine(5000, -1, 2000), "5000 records  2500 records/s  Elapsed: 00:00:02");
    EXPECT_EQ(FormatTerminalProgressLine(0, 100, 0),
              "0 / 100 records  0 %  0 records/s  Elapsed: 00:00:00  Remaining: 00:00:00");
    // 3 of 9 rows in 1500 ms gives 2 rows/s, 1.5 s rounded to 00:00:02, and 1500 × 6 / 3 = 3000 ms
    // remaining.
    EXPECT_EQ(FormatTerminalProgressLine(3, 9, 1500, "rows"),
              "3 / 9 rows  33 %  2 rows/s  Elapsed: 00:00:02  Remaining: 00:00:03");
}

TEST(TerminalProgress, RewritesOneLine) {
    TFakeClock clock;
    std::ostringstream out;
    TTerminalProgressMonitor m(out, true);
    m.Clock = clock.Fn();
    m.StartTick = clock.Now;
    m.SetMax(1000);
    m.UpdateInterval = 10;
    clock.Now += 1000;
    m.Update(100);
    // Only multiples of the interval are drawn, so 105 is skipped while 100 and 10 are drawn.
    m.Update(105);  // not a multiple of the interval
    m.Update(10);
    m.SetStatusText("Done");
    m.Update(1000);
    m.Finish();
    const std::string a = "100 / 1000 records  10 %  100 records/s  Elapsed: 00:00:01  Remaining: 00:00:09";
    const std::string b = "10 / 1000 records  1 %  10 records/s  Elapsed: 00:00:01  Remaining: 00:01:39";
    const std::string c = "1000 / 1000 records  100 %  1000 records/s  Elapsed: 00:00:01  Remaining: 00:00:00";
    // Each draw starts with \r. The shorter line b is padded with spaces to the length of a so no
    // old characters remain. SetStatusText ends the line before printing its own text, and 10 of
    // 1000 in 1000 ms leaves 99000 ms, shown as 00:01:39.
    EXPECT_EQ(out.str(), "\r" + a + "\r" + b + std::string(a.size() - b.size(), ' ') + "\nDone\n\r" + c + "\n");

    std::ostringstream quiet;
    // A monitor made with false writes nothing for any call.
    TTerminalProgressMonitor off(quiet, false);
    off.SetMax(10);
    off.Update(1);
    off.SetPosition(2);
    off.SetErrorText("e");
    off.Finish();
    EXPECT_EQ(quiet.str(), "");
}

TEST(TerminalProgress, ConvertOutputerShowsTheLineAndLogsTheEnd) {
    bmtest::TempDir dir;
    TFakeClock clock;
    std::ostringstream out;
    TTerminalConvertOutputer o;
    o.Monitor = TTerminalProgressMonitor(out, true);
    o.Monitor.Clock = clock.Fn();
    o.LogFileName = dir.file("cmd.log");
    TConvertStatus s;
    s.Clock = clock.Fn();
    o.SetStatus(&s);
    o.AttachStatus();
    s.TotalRows = 400;
    s.Start();
    for (int64_t d = 1; d <= 400; ++d) {
        clock.Now += 10;
        s.ConvertedRows = d;
        s.FireProgress();
    }
    s.End();
    const std::string text = out.str();
    // A total of 400 gives an interval of 4, so 400 events make 100 redraws, plus one at Start and
    // one at End.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 1 + 100 + 1) << "start, every 4th row, end";
    // At row 200 the clock has moved 2000 ms: 100 rows/s, with 2000 × 200 / 200 ms still to go.
    EXPECT_NE(text.find("\r200 / 400 records  50 %  100 records/s  Elapsed: 00:00:02  Remaining: 00:00:02"),
              std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    // Only the end line reaches the log, and it has no destination or error part because neither
    // was set.
    EXPECT_THAT(LogLines(dir.file("cmd.log")), testing::ElementsAre("400 records    Elapsed: 00:00:04"));
}
