// The one-line progress display of the command line.
#include "engine/UTerminalProgress.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

std::string FormatTerminalProgressLine(int64_t done, int64_t total, double elapsedMs, const std::string& unitWord) {
    char rate[64];
    // The rate is printed without decimals.
    std::snprintf(rate, sizeof rate, "%.0f", RowsPerSecond(done, elapsedMs));
    std::string line = std::to_string(done);
    // The slash, percent and remaining parts appear only for a positive total.
    if (total > 0) line += " / " + std::to_string(total);
    line += " " + unitWord;
    if (total > 0) line += "  " + PercentText(done, total);
    line += "  " + std::string(rate) + " " + unitWord + "/s" + "  Elapsed: " + FormatElapsedTime(elapsedMs);
    if (total > 0) line += "  Remaining: " + FormatElapsedTime(RemainingMs(elapsedMs, done, total));
    return line;
}

// isatty returns 1 only for a terminal descriptor.
bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

// Whether standard error is a terminal is decided once, at construction.
TTerminalProgressMonitor::TTerminalProgressMonitor() : Enabled(StandardErrorIsTerminal()), FStream(&std::cerr) {}

TTerminalProgressMonitor::TTerminalProgressMonitor(std::ostream& stream, bool enabled)
    : Enabled(enabled), FStream(&stream) {}

void TTerminalProgressMonitor::Draw(int64_t count) {
    if (!Enabled) return;
    std::string line = FormatTerminalProgressLine(count, Total, ElapsedMs(), UnitWord);
    const size_t width = line.size();
    // After an 80-character line, a 75-character one gets 5 blanks. FShownWidth records the
    // unpadded length, which is enough, since the earlier padding already blanked any longer text.
    if (width < FShownWidth) line.append(FShownWidth - width, ' ');
    *FStream << '\r' << line << std::flush;
    FShownWidth = width;
}

void TTerminalProgressMonitor::Update(int64_t count) {
    // Update draws only on multiples of UpdateInterval; SetPosition always draws.
    if (IsUpdateDue(count)) Draw(count);
}

void TTerminalProgressMonitor::SetPosition(int64_t count) { Draw(count); }

void TTerminalProgressMonitor::Reset() {
    // The shown line is overwritten with blanks and the cursor is returned to the start, so the
    // next text begins in column one.
    if (Enabled && FShownWidth > 0) *FStream << '\r' << std::string(FShownWidth, ' ') << '\r' << std::flush;
    FShownWidth = 0;
}

void TTerminalProgressMonitor::Finish() {
    // The line break is written only when a line is shown, so Finish after nothing drawn writes
    // nothing.
    if (Enabled && FShownWidth > 0) *FStream << '\n' << std::flush;
    FShownWidth = 0;
}

void TTerminalProgressMonitor::WriteLine(const std::string& text) {
    if (!Enabled || text.empty()) return;
    // Closing the progress line first makes the text start on a fresh line. The next Draw then
    // begins a new progress line below it.
    Finish();
    *FStream << text << '\n' << std::flush;
}

void TTerminalConvertOutputer::HandleStart() {
    // The base handler runs first, keeping the log outputer's work ahead of the terminal line.
    TLogConvertOutputer::HandleStart();
    if (!Status()) return;
    Monitor.StartTick = Monitor.Now();
    Monitor.SetMax(Status()->TotalRows);
    Monitor.UpdateInterval = UpdateIntervalForTotal(Status()->TotalRows);
    Monitor.Update(0);
}

void TTerminalConvertOutputer::HandleProgress() {
    TLogConvertOutputer::HandleProgress();
    if (Status()) Monitor.Update(Status()->ConvertedRows);
}

void TTerminalConvertOutputer::HandleEnd() {
    if (Status()) {
        Monitor.SetMax(Status()->TotalRows);
        Monitor.SetPosition(Status()->ConvertedRows);
    }
    // The progress line is closed with a line break before the base end handler runs.
    Monitor.Finish();
    TLogConvertOutputer::HandleEnd();
}
