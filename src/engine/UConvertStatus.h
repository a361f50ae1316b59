// The counters, texts and events of one conversion item's run. The row loop
// writes the counters and fires the events; outputers listen.
// Invariants: Start clears the counters and texts of the previous run;
// TotalRows is -1 while the total is unknown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TConvertStatus {
public:
    using TStatusEvent = std::function<void(TConvertStatus&)>;

    TStatusEvent OnStart, OnEnd, OnError, OnStop, OnProgress;

    int64_t TotalRows = -1;
    int64_t ConvertedRows = 0;
    int64_t ErrorCount = 0;
    double StartTick = 0;
    double EndTick = 0;
    std::string StopReason;
    std::string LastError;
    std::string SourceDesc;
    std::string DestDesc;

    // Milliseconds since system start; replaceable for tests.
    std::function<double()> Clock;

    // ConvertedRows, ErrorCount := 0; StopReason, LastError := ""; StartTick
    // := now; fires OnStart.
    void Start();
    // EndTick := now; fires OnEnd.
    void End();
    // An error-free run that ended on another count than expected makes
    // that count the total.
    void CorrectTotal();
    double ElapsedMs() const;

    void FireError() { Fire(OnError); }
    void FireStop() { Fire(OnStop); }
    void FireProgress() { Fire(OnProgress); }

private:
    double Now() const;
    void Fire(const TStatusEvent& event) {
        if (event) event(*this);
    }
};
