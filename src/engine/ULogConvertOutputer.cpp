// Error, stop and end lines of an item in the log file.
#include "engine/ULogConvertOutputer.h"

#include "engine/UProgressMonitor.h"

void TLogConvertOutputer::SetArguments(const std::vector<std::string>& arguments) {
    // The second argument is the log file name; with fewer than two arguments the name stays as it
    // was.
    if (arguments.size() > 1) LogFileName = arguments[1];
}

void TLogConvertOutputer::HandleError() {
    if (Status()) Output(Status()->LastError);
}

void TLogConvertOutputer::HandleStop() {
    if (Status()) Output(Status()->StopReason);
}

std::string TLogConvertOutputer::EndText(const TConvertStatus& s) {
    std::string text =
        std::to_string(s.ConvertedRows) + " records" + "    Elapsed: " + FormatElapsedTime(s.ElapsedMs());
    // The error note is added only when rows failed, giving e.g. "120 records    Elapsed: ….  3
    // rows can not convert."
    if (s.ErrorCount > 0) text += ".  " + std::to_string(s.ErrorCount) + " rows can not convert.";
    return text;
}

void TLogConvertOutputer::HandleEnd() {
    if (!Status()) return;
    const TConvertStatus& s = *Status();
    // The source and destination lines appear only when both descriptions are set.
    if (!s.SourceDesc.empty() && !s.DestDesc.empty()) {
        Output(s.SourceDesc);
        Output(s.DestDesc);
    }
    Output(EndText(s));
}
