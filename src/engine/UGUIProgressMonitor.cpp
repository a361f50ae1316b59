// Bar and label texts of the window progress monitor.
#include "engine/UGUIProgressMonitor.h"

#include <algorithm>

// Reset runs after the unit word is set, so a bound display starts with an empty bar and empty
// texts; with a null display only UnitWord changes.
void TGUIProgressMonitor::Bind(TProgressDisplay* display) {
    FDisplay = display;
    if (FDisplay) FDisplay->Prepare();
    UnitWord = "records";
    Reset();
}

void TGUIProgressMonitor::SetMax(int64_t total) {
    // A total of -1 marks the count as unknown, and the bar maximum becomes 0 until SetBarPosition
    // grows it.
    TotalUnknown = total == -1;
    if (FDisplay) FDisplay->SetBarMax(TotalUnknown ? 0 : total);
    Total = total;
}

void TGUIProgressMonitor::SetBarPosition(int64_t count) {
    if (!FDisplay) return;
    // With an unknown total the maximum stays one past the count, so the bar never looks full;
    // count 41 gives maximum 42 and position 41.
    if (TotalUnknown) FDisplay->SetBarMax(count + 1);
    // The upper bound is floored at 0 so std::clamp always gets low <= high, even when the display
    // reports a negative maximum.
    FDisplay->SetBarPosition(std::clamp<int64_t>(count, 0, std::max<int64_t>(FDisplay->BarMax(), 0)));
}

std::string TGUIProgressMonitor::StatusLine(int64_t count, double elapsedMs) const {
    // Without a positive total the count itself stands in as a lower bound: count 300 reads "300
    // records / > 300 records".
    const std::string totalText = Total > 0 ? std::to_string(Total) : "> " + std::to_string(count);
    return std::to_string(count) + " " + UnitWord + " / " + totalText + " " + UnitWord +
           "    Elapsed: " + FormatElapsedTime(elapsedMs) +
           "    Remaining: " + FormatElapsedTime(RemainingMs(elapsedMs, count, Total));
}

void TGUIProgressMonitor::Update(int64_t count) {
    if (!IsUpdateDue(count)) return;
    SetBarPosition(count);
    if (!FDisplay) return;
    if (Total > 0) FDisplay->SetPercentText(PercentText(count, Total));
    FDisplay->SetStatusText(StatusLine(count, ElapsedMs()));
}

void TGUIProgressMonitor::SetPosition(int64_t count) {
    SetBarPosition(count);
    if (!FDisplay) return;
    // After SetBarPosition made the maximum count + 1, this lowers it to the count, so an explicit
    // position with unknown total shows a full bar.
    if (TotalUnknown) FDisplay->SetBarMax(count);
    if (Total > 0) FDisplay->SetPercentText(PercentText(count, Total));
}

void TGUIProgressMonitor::Reset() {
    if (!FDisplay) return;
    FDisplay->SetBarPosition(0);
    FDisplay->SetStatusText("");
    FDisplay->SetPercentText("");
    FDisplay->SetErrorText("");
}

void TGUIProgressMonitor::SetErrorText(const std::string& text) {
    if (FDisplay) FDisplay->SetErrorText(text);
}

void TGUIProgressMonitor::SetStatusText(const std::string& text) {
    if (FDisplay) FDisplay->SetStatusText(text);
}

void TGUIProgressMonitor::AppendStatus(const std::string& text) {
    // The display's current text is read back, so repeated calls keep appending.
    if (FDisplay) FDisplay->SetStatusText(FDisplay->StatusText() + "    " + text);
}
