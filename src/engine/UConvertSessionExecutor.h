// Runs every item of a conversion session through one reused row loop,
// reports each item's outcome ("Success", "Partly", "Failed") and the closing
// summary, and keeps going after a failed item.
// Invariants: no error of an item ends the run; StopRequested is cleared at
// the end of every run; every item starts with zero rows, so TotalConverted
// and the summary count only the run that just ended.
#pragma once

#include "engine/USessionExecutor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TConvertSession;
class TConvertOutputer;
class TBatchOutputer;
class TGridDataConverter;

class TConvertSessionExecutor : public TSessionExecutor {
public:
    BM_CLASS_NAME(TConvertSessionExecutor)
    TConvertSessionExecutor();
    ~TConvertSessionExecutor() override;

    bool StopRequested = false;
    int ItemCount = 0;
    int64_t TotalConverted = 0;
    TConvertSession* ConvertSession = nullptr;
    std::unique_ptr<TGridDataConverter> Converter;
    TConvertOutputer* ConvertOutputer = nullptr;
    TBatchOutputer* BatchOutputer = nullptr;

    // Outcome of each item taken in the last run, in item order ("Success",
    // "Partly" or "Failed").
    std::vector<std::string> Outcomes;

    void SetSession(TTaskSession* session) override;
    bool Execute() override;
    void Stop() override;
    virtual void RunItems();

    void SetBatchOutputer(TBatchOutputer* batchOutputer) { BatchOutputer = batchOutputer; }

    // True when the last run ended normally with every item "Success".
    bool AllSucceeded() const;

private:
    void Report(const std::string& text);
    void OutputLine(const std::string& text);
    void ItemFailure(const std::string& message, const std::string& place);
    void BatchReport(const std::string& outcome);
    std::string CurrentItemDescription(int index) const;
    bool FRunFailed = false;
};

// Makes the executor findable as "UConvertSessionExecutor.TConvertSessionExecutor"
// and the log outputer as "ULogConvertOutputer.TLogConvertOutputer"; safe to
// call twice.
void RegisterSessionExecutorClasses();
