// Log-file lines and status event binding.
#include "engine/UOutputer.h"

#include "core/UFileLogAppender.h"

void TOutputer::Output(const std::string& text) {
    // Without a log file the text is dropped here. Overrides that show lines elsewhere still call
    // this method.
    if (!LogFileName.empty()) AppendLogLine(LogFileName, text);
}

void TConvertOutputer::SetStatus(TConvertStatus* status) { FStatus = status; }

void TConvertOutputer::AttachStatus() {
    // SetStatus must come first; with no status nothing is bound.
    if (!FStatus) return;
    std::weak_ptr<TConvertOutputer*> self = FSelf;
    // Calling through ->* dispatches virtually, so the subclass's Handle methods run. Calling
    // AttachStatus again replaces the five handlers.
    auto bind = [self](void (TConvertOutputer::*handler)()) {
        return [self, handler](TConvertStatus&) {
            if (auto alive = self.lock()) ((*alive)->*handler)();
        };
    };
    FStatus->OnError = bind(&TConvertOutputer::HandleError);
    FStatus->OnStop = bind(&TConvertOutputer::HandleStop);
    FStatus->OnStart = bind(&TConvertOutputer::HandleStart);
    FStatus->OnEnd = bind(&TConvertOutputer::HandleEnd);
    FStatus->OnProgress = bind(&TConvertOutputer::HandleProgress);
}
