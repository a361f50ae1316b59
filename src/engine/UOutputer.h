// Receivers of a run's report lines. TOutputer appends each line, timestamped,
// to its log file when one is set; TConvertOutputer binds itself to the
// events of one TConvertStatus and turns them into display and text.
// Invariant: the handlers bound to a status hold only a weak reference to
// their outputer, so an event fired after the outputer is gone does nothing
// (and neither object needs to outlive the other).
#pragma once

#include "engine/UConvertStatus.h"

#include <memory>
#include <string>

class TOutputer {
public:
    virtual ~TOutputer() = default;

    std::string LogFileName;

    virtual void AttachStatus() = 0;
    virtual void Clear() {}
    // Appends "[" + timestamp + "] " + text to LogFileName when it is set.
    virtual void Output(const std::string& text);
};

class TConvertOutputer : public TOutputer {
public:
    TConvertOutputer() = default;
    TConvertOutputer(const TConvertOutputer&) = delete;
    TConvertOutputer& operator=(const TConvertOutputer&) = delete;

    // Binds OnError, OnStop, OnStart, OnEnd and OnProgress of the status.
    void AttachStatus() override;
    virtual void HandleError() = 0;
    virtual void HandleStop() = 0;
    virtual void HandleStart() = 0;
    virtual void HandleEnd() = 0;
    virtual void HandleProgress() = 0;

    // The status is not owned.
    void SetStatus(TConvertStatus* status);
    TConvertStatus* Status() const { return FStatus; }

private:
    TConvertStatus* FStatus = nullptr;
    std::shared_ptr<TConvertOutputer*> FSelf = std::make_shared<TConvertOutputer*>(this);
};
