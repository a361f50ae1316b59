// The convert page's display of a running item: a window progress monitor
// (bar, status, percent and error texts) and an output box of report lines,
// each line also going to the log file. The output box is the window side's
// multi-line text control seen through TOutputBox.
#pragma once

#include "engine/UGUIProgressMonitor.h"
#include "engine/UOutputer.h"

class TOutputBox {
public:
    virtual ~TOutputBox() = default;
    virtual void Clear() = 0;
    virtual void AddLine(const std::string& text) = 0;
};

class TProgressConvertOutputer : public TConvertOutputer {
public:
    TGUIProgressMonitor Monitor;

    // Neither is owned; either may be null.
    void Bind(TProgressDisplay* display, TOutputBox* outputBox);

    void Clear() override;
    void Output(const std::string& text) override;
    void HandleError() override;
    void HandleStop() override {}
    void HandleStart() override;
    void HandleEnd() override;
    void HandleProgress() override;

    // The end line and the error-label text of a finished run.
    static std::string EndText(const TConvertStatus& status);
    static std::string EndErrorText(const TConvertStatus& status);

private:
    TOutputBox* FOutputBox = nullptr;
};
