// Progress arithmetic and texts.
#include "engine/UProgressMonitor.h"

#include <chrono>
#include <cmath>
#include <cstdio>

double TickCountMs() {
    using namespace std::chrono;
    // A steady clock is not moved by wall-clock changes. Its epoch is unspecified, so only
    // differences between two readings mean anything.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

std::string FormatElapsedTime(double ms) {
    // The negated test also catches NaN, which fails every comparison.
    if (!(ms > 0)) ms = 0;
    long long hours = static_cast<long long>(std::floor(ms / 3600000.0));
    double rest = ms - static_cast<double>(hours) * 3600000.0;
    long long minutes = static_cast<long long>(std::floor(rest / 60000.0));
    rest -= static_cast<double>(minutes) * 60000.0;
    // For 3599600 ms: hours 0, minutes 59, rest 59600, which rounds to 60 seconds. The carry then
    // gives minutes 60 and finally 01:00:00.
    long long seconds = static_cast<long long>(std::nearbyint(rest / 1000.0));
    if (seconds >= 60) {
        seconds -= 60;
        if (++minutes >= 60) {
            minutes -= 60;
            ++hours;
        }
    }
    char buf[64];
    // A precision of 2 on an integer conversion pads it with zeros to at least two digits, while
    // longer hour counts still print in full.
    std::snprintf(buf, sizeof buf, "%.2lld:%.2lld:%.2lld", hours, minutes, seconds);
    return buf;
}

double RemainingMs(double elapsedMs, int64_t done, int64_t total) {
    if (done <= 0 || total <= 0 || done > total) return 0;
    // After 2000 ms with 5000 of 10000 rows done, the estimate is 2000 × 2 − 2000 = 2000 ms.
    return elapsedMs * (static_cast<double>(total) / static_cast<double>(done)) - elapsedMs;
}

std::string PercentText(int64_t done, int64_t total) {
    if (total <= 0) return "";
    char buf[64];
    // The %.0f format rounds the percentage. A done count above total prints more than 100 %.
    std::snprintf(buf, sizeof buf, "%.0f %%", static_cast<double>(done) * 100.0 / static_cast<double>(total));
    return buf;
}

double RowsPerSecond(int64_t done, double elapsedMs) {
    if (!(elapsedMs > 0) || done <= 0) return 0;
    return static_cast<double>(done) * 1000.0 / elapsedMs;
}

int UpdateIntervalForTotal(int64_t total) {
    if (total < 100) return 1;
    // A total of 250 gives (250 + 99) / 100 = 3, a total of 10000 gives 100, and a total of 99
    // gives 1. Negative totals fall into the first case.
    if (total <= 10000) return static_cast<int>((total + 99) / 100);
    return 100;
}

bool TProgressMonitor::IsUpdateDue(int64_t count) const {
    const int interval = UpdateInterval > 0 ? UpdateInterval : 1;
    // A remainder of zero is due. Count 0 is therefore always drawn.
    return count % interval == 0;
}
