// The window progress monitor: the bar, status, percent and error texts it
// shows, computed here and handed to a drawing surface (TProgressDisplay)
// that the window side implements on its progress bar and three labels.
// Invariants: with an unknown total (-1) the bar's maximum follows the count
// so that the bar grows; the bar position stays between 0 and its maximum.
#pragma once

#include "engine/UProgressMonitor.h"

class TProgressDisplay {
public:
    virtual ~TProgressDisplay() = default;
    // Called once on binding: the error label gets a blue font and the
    // status and error labels show their texts as hints.
    virtual void Prepare() {}
    virtual int64_t BarMax() const = 0;
    virtual void SetBarMax(int64_t max) = 0;
    // Sets and redraws at once.
    virtual void SetBarPosition(int64_t position) = 0;
    virtual std::string StatusText() const = 0;
    // Text and hint.
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetPercentText(const std::string& text) = 0;
    // Text and hint.
    virtual void SetErrorText(const std::string& text) = 0;
};

class TGUIProgressMonitor : public TProgressMonitor {
public:
    int64_t Total = 0;
    bool TotalUnknown = false;

    // Keeps the display (not owned), prepares it, UnitWord := "records", Reset.
    void Bind(TProgressDisplay* display);
    TProgressDisplay* Display() const { return FDisplay; }

    void SetMax(int64_t total) override;
    void Update(int64_t count) override;
    void SetPosition(int64_t count) override;
    void Reset() override;
    void SetErrorText(const std::string& text) override;
    void SetStatusText(const std::string& text) override;
    // Status text := its text + four blanks + text.
    void AppendStatus(const std::string& text);

    // The status line that Update shows for a count after elapsedMs.
    std::string StatusLine(int64_t count, double elapsedMs) const;

private:
    void SetBarPosition(int64_t count);
    TProgressDisplay* FDisplay = nullptr;
};
