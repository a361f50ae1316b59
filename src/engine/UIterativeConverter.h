// The row loop of one conversion item: init, start, one pass over the rows
// with the stop test before each row, end, and done in every case. Owns the
// item's status; subclasses supply the rows.
// Invariants: Done runs exactly once per Execute, also when a step raises;
// Stop only sets a flag that the loop tests before the next row; row errors
// are counted in Status->ErrorCount, run errors are not.
#pragma once

#include "core/UObject.h"
#include "engine/UConvertStatus.h"

#include <functional>
#include <memory>
#include <string>

class TIterativeConverter : public TObject {
public:
    BM_CLASS_NAME(TIterativeConverter)
    TIterativeConverter();
    ~TIterativeConverter() override;

    bool Stopped = false;
    int MaxErrors = 0;
    std::unique_ptr<TConvertStatus> Status;
    int LoggedErrors = 0;
    bool NeedDebugOnRecordLevel = false;
    int64_t RecordsInLoop = 0;
    std::string CurrentStep;
    // Lets the window system handle pending messages after every row.
    std::function<void()> ProcessMessages;

    virtual void Init() {}
    virtual void StartConvert();
    virtual void EndConvert();
    virtual void Done() {}
    virtual bool HasNext() = 0;
    virtual void Next() = 0;
    virtual void ConvertOneRecord() = 0;
    virtual bool IsTotalUnknown() { return Status->TotalRows == -1; }
    virtual void CalcTotalRows() = 0;
    virtual int CurrentIndex() = 0;
    // After the last row of the loop, whatever ended it: rows whose outcome
    // is still open are settled; true when that reached the error budget
    // before the last row taken through the loop.
    virtual bool AfterRows() { return false; }

    // Init, StartConvert, the rows, EndConvert; Done always follows and an
    // error of the steps goes on to the caller.
    void Execute();
    void Stop() { Stopped = true; }
    bool IsStopped() const { return Stopped; }

protected:
    // Counts a failed row: text + CR LF + message becomes LastError.
    void RecordRowError(const std::string& text, const std::string& message);
    // An error of start or end; leaves ErrorCount alone.
    void RecordRunError(const std::string& message);

    bool StopTest();

private:
    void RunRows();
};
