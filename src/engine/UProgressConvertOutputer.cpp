// Start, progress and end of an item on the convert page.
#include "engine/UProgressConvertOutputer.h"

void TProgressConvertOutputer::Bind(TProgressDisplay* display, TOutputBox* outputBox) {
    Monitor.Bind(display);
    FOutputBox = outputBox;
}

void TProgressConvertOutputer::Clear() {
    // A missing output box is skipped; the monitor is reset either way.
    if (FOutputBox) FOutputBox->Clear();
    Monitor.Reset();
}

void TProgressConvertOutputer::Output(const std::string& text) {
    if (FOutputBox) FOutputBox->AddLine(text);
    // The line goes to the box first, then to the base, which appends it to the log file when one
    // is set.
    TConvertOutputer::Output(text);
}

void TProgressConvertOutputer::HandleError() {
    if (Status()) Output(Status()->LastError);
}

void TProgressConvertOutputer::HandleStart() {
    if (!Status()) return;
    Monitor.StartTick = Monitor.Now();
    // The start tick is set before the first draw, so elapsed time counts from this event. A total
    // of 5000 rows gives an update interval of 50.
    Monitor.SetMax(Status()->TotalRows);
    Monitor.UpdateInterval = UpdateIntervalForTotal(Status()->TotalRows);
    Monitor.Update(0);
}

void TProgressConvertOutputer::HandleProgress() {
    if (Status()) Monitor.Update(Status()->ConvertedRows);
}

std::string TProgressConvertOutputer::EndText(const TConvertStatus& s) {
    std::string text =
        std::to_string(s.ConvertedRows) + " records" + ",    Elapsed: " + FormatElapsedTime(s.ElapsedMs());
    if (!s.SourceDesc.empty() && !s.DestDesc.empty()) text += ".    " + s.SourceDesc + ",    " + s.DestDesc;
    text += ".    ";
    if (s.ErrorCount > 0) text += std::to_string(s.ErrorCount) + " rows can not convert.";
    return text;
}

std::string TProgressConvertOutputer::EndErrorText(const TConvertStatus& s) {
    // The text is empty when there is neither a last error nor a stop reason; HandleEnd then
    // leaves the error label as it was.
    return (s.LastError.empty() ? std::string() : std::string("Error, please see log.    ")) + s.StopReason;
}

void TProgressConvertOutputer::HandleEnd() {
    if (!Status()) return;
    const TConvertStatus& s = *Status();
    // Max and position are set straight from the finished status, so the bar ends at ConvertedRows
    // of TotalRows.
    Monitor.SetMax(s.TotalRows);
    Monitor.SetPosition(s.ConvertedRows);
    const std::string text = EndText(s);
    Monitor.SetStatusText(text);
    Output(text);
    const std::string error = EndErrorText(s);
    if (!error.empty()) Monitor.SetErrorText(error);
}
