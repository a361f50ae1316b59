// The command line's progress line on standard error: rows done (of the total
// when known), percent, rate, elapsed and remaining time on one line that is
// rewritten in place. It is shown only when standard error is a terminal, so
// redirected output and log files never receive it.
// Invariants: a redrawn line is padded with blanks to cover the previous one;
// any other text starts on a fresh line.
#pragma once

#include "engine/ULogConvertOutputer.h"
#include "engine/UProgressMonitor.h"

#include <iosfwd>

// "5000 / 10000 records  50 %  2500 records/s  Elapsed: 00:00:02  Remaining: 00:00:02";
// with an unknown total (not positive): "5000 records  2500 records/s  Elapsed: 00:00:02".
std::string FormatTerminalProgressLine(int64_t done, int64_t total, double elapsedMs,
                                       const std::string& unitWord = "records");

bool StandardErrorIsTerminal();

class TTerminalProgressMonitor : public TProgressMonitor {
public:
    // Writes to standard error, and only when it is a terminal.
    TTerminalProgressMonitor();
    // Writes to the stream whenever enabled is true.
    TTerminalProgressMonitor(std::ostream& stream, bool enabled);

    int64_t Total = -1;
    bool Enabled;

    void SetMax(int64_t total) override { Total = total; }
    void Update(int64_t count) override;
    void SetPosition(int64_t count) override;
    void Reset() override;
    void SetErrorText(const std::string& text) override { WriteLine(text); }
    void SetStatusText(const std::string& text) override { WriteLine(text); }
    // Ends the progress line, if one is shown, with a line break.
    void Finish();

private:
    void Draw(int64_t count);
    void WriteLine(const std::string& text);
    std::ostream* FStream;
    size_t FShownWidth = 0;
};

// The command line's outputer with the progress line: the log outputer's
// lines go to the log file as before, and the item's rows are shown on the
// terminal line while it runs.
class TTerminalConvertOutputer : public TLogConvertOutputer {
public:
    TTerminalProgressMonitor Monitor;

    void HandleStart() override;
    void HandleProgress() override;
    void HandleEnd() override;
};
