// Start, end and total correction of an item run.
#include "engine/UConvertStatus.h"

#include "engine/UProgressMonitor.h"

// A test clock replaces TickCountMs when it is set.
double TConvertStatus::Now() const { return Clock ? Clock() : TickCountMs(); }

void TConvertStatus::Start() {
    ConvertedRows = 0;
    ErrorCount = 0;
    StopReason.clear();
    LastError.clear();
    StartTick = Now();
    Fire(OnStart);
}

void TConvertStatus::End() {
    EndTick = Now();
    Fire(OnEnd);
}

void TConvertStatus::CorrectTotal() {
    // For example, TotalRows 1000 with 980 converted and no errors becomes 980, and an unknown
    // total of -1 is also replaced. With any error the total stays.
    if (ConvertedRows != TotalRows && ErrorCount == 0) TotalRows = ConvertedRows;
}

double TConvertStatus::ElapsedMs() const { return Now() - StartTick; }
