// Loop, stop test and error accounting shared by every converter.
#include "engine/UIterativeConverter.h"

#include "core/ULogger.h"

TIterativeConverter::TIterativeConverter() : Status(std::make_unique<TConvertStatus>()) {}
TIterativeConverter::~TIterativeConverter() = default;

// CalcTotalRows runs before Status->Start, so the status starts with the total already known.
void TIterativeConverter::StartConvert() {
    Stopped = false;
    LoggedErrors = 0;
    CalcTotalRows();
    Status->Start();
}

void TIterativeConverter::EndConvert() {
    // The total is corrected only for a run that was not stopped.
    if (!Stopped) Status->CorrectTotal();
    Status->End();
}

void TIterativeConverter::Execute() {
    try {
        Init();
        StartConvert();
        RunRows();
        EndConvert();
    } catch (...) {
        // Done runs here for a failure and after the try for success, so it runs exactly once
        // either way.
        Done();
        throw;
    }
    Done();
}

void TIterativeConverter::RunRows() {
    RecordsInLoop = 0;
    CurrentStep = "HasNext";
    // HasNext is tested before StopTest, so the budget and total are checked only while rows
    // remain.
    while (HasNext() && !StopTest()) {
        CurrentStep = "ConvertOneRecord";
        ConvertOneRecord();
        CurrentStep = "DoAfterConvertOneRecord";
        // Failed rows are subtracted from the index, floored at 0: index 10 with 3 errors reports
        // 7.
        const int64_t converted = CurrentIndex() - Status->ErrorCount;
        Status->ConvertedRows = converted < 0 ? 0 : converted;
        Status->FireProgress();
        if (ProcessMessages) ProcessMessages();
        CurrentStep = "Next";
        Next();
        ++RecordsInLoop;
    }
    // The result of StopTest is ignored; it is called so that an exceeded budget still sets and
    // fires the stop reason.
    if (AfterRows()) StopTest();
}

bool TIterativeConverter::StopTest() {
    if (Stopped) return true;
    // The budget is off at 0 or below and exceeded only strictly: with MaxErrors 5 the sixth error
    // stops the run.
    if (MaxErrors > 0 && Status->ErrorCount > MaxErrors) {
        Status->StopReason = "Maxinum error count (" + std::to_string(MaxErrors) + ") exceeded. ";
        TLog::Global().Info(Status->StopReason);
        Status->FireStop();
        return true;
    }
    // With a known total of 100, the run stops once the index reaches 101.
    return !IsTotalUnknown() && CurrentIndex() > Status->TotalRows;
}

void TIterativeConverter::RecordRowError(const std::string& text, const std::string& message) {
    ++Status->ErrorCount;
    Status->LastError = text + "\r\n" + message;
    Status->FireError();
    // Only the first five row errors per run reach the log; StartConvert resets the counter.
    if (LoggedErrors < 5) {
        TLog::Global().Error(message);
        ++LoggedErrors;
    }
}

void TIterativeConverter::RecordRunError(const std::string& message) {
    Status->LastError = "On record index " + std::to_string(CurrentIndex()) + ", " + message;
    Status->FireError();
    TLog::Global().Error(message);
}
