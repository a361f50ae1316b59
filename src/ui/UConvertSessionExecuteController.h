// The run of a session from the convert page: the same session executor the
// command line uses, with an outputer that shows the current item's progress
// (bar, percent, status with elapsed and remaining time, error text) and the
// report lines, and for sets the progress over the items and a row of results
// per item. The run stays on the window thread; the row loop lets the window
// process its events at most every ProcessEventsIntervalMs, which keeps Stop
// and the display alive without costing conversion speed. Controls are
// updated from the figures only when events are processed and at the end.
#pragma once

#include "ui/UDataConvertController.h"

#include <memory>

class TConvertSession;
class TConvertSessionExecutor;
class TProgressConvertOutputer;
class TBatchOutputer;
class TGridModel;

class TConvertSessionExecuteController : public TDataConvertController {
public:
    static constexpr double ProcessEventsIntervalMs = 50;

    TConvertSessionExecuteController(TWizardDlg* page, TGridModel* results, const TWizardSides& sides);
    ~TConvertSessionExecuteController() override;
    const char* ClassName() const override { return "TConvertSessionExecuteController"; }

    void SetSession(TConvertSession* session);
    // Checks both connections, then runs the session; false when it did not
    // run or an item did not succeed.
    bool Execute();
    void Stop();
    bool IsRunning() const { return FRunning; }
    TConvertSessionExecutor& Executor() const { return *FExecutor; }
    // Called each time the run lets the window process events (tests).
    std::function<void()> OnProcessEvents;

private:
    class TDisplay;
    class TBox;
    class TResults;
    void Flush();

    TWizardDlg* FPage;
    TWizardSides FSides;
    TConvertSession* FSession = nullptr;
    std::unique_ptr<TDisplay> FDisplay;
    std::unique_ptr<TDisplay> FBatchDisplay;
    std::unique_ptr<TBox> FBox;
    std::unique_ptr<TProgressConvertOutputer> FOutputer;
    std::unique_ptr<TResults> FBatch;
    std::unique_ptr<TConvertSessionExecutor> FExecutor;
    bool FRunning = false;
};
