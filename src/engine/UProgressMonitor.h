// The progress arithmetic shared by every display (time text, remaining time,
// percent, rate, redraw interval) and the abstract bar-and-labels display
// with its do-nothing kind.
// Invariants: times are milliseconds as floating-point numbers; a display
// redraws its texts only on multiples of UpdateInterval (0 counts as 1).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Milliseconds of a monotonic clock (the "tick count" of this program).
double TickCountMs();

// "hh:mm:ss" of a number of milliseconds: whole hours (not limited to two
// digits), whole minutes of the rest, and the remaining seconds rounded to
// the nearest whole second with halves to even; a rounding up to 60 seconds
// carries into the minutes. Negative times show as 00:00:00.
std::string FormatElapsedTime(double ms);
// E × (N / D) − E for D of N rows done after E ms; 0 when D or N is not
// positive or more rows are done than expected.
double RemainingMs(double elapsedMs, int64_t done, int64_t total);
// "%.0f %%" of done × 100 / total ("50 %"); "" when total is not positive.
std::string PercentText(int64_t done, int64_t total);
// Rows per second, 0 while no time has passed.
double RowsPerSecond(int64_t done, double elapsedMs);
// 1 below 100 rows (and for an unknown total), the hundredth rounded up up to
// 10000 rows, 100 above.
int UpdateIntervalForTotal(int64_t total);

class TProgressMonitor {
public:
    virtual ~TProgressMonitor() = default;

    double StartTick = 0;
    int UpdateInterval = 1;
    std::string UnitWord = "records";
    std::function<double()> Clock = TickCountMs;

    virtual void SetMax(int64_t total) = 0;
    virtual void Update(int64_t count) = 0;
    virtual void SetPosition(int64_t count) = 0;
    virtual void Reset() = 0;
    virtual void SetErrorText(const std::string& text) = 0;
    virtual void SetStatusText(const std::string& text) = 0;

    double Now() const { return Clock ? Clock() : TickCountMs(); }
    double ElapsedMs() const { return Now() - StartTick; }
    // Whether Update with this count redraws.
    bool IsUpdateDue(int64_t count) const;
};

class TMockProgressMonitor : public TProgressMonitor {
public:
    void SetMax(int64_t) override {}
    void Update(int64_t) override {}
    void SetPosition(int64_t) override {}
    void Reset() override {}
    void SetErrorText(const std::string&) override {}
    void SetStatusText(const std::string&) override {}
};
