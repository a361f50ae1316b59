/*
 * Owns the two standard memory appenders as file-scope unique pointers and the installed error
 * report handler. The debug log is attached once and stays for the program's life. The error
 * capture is attached and detached on demand, and ReportCapturedErrors passes its text to
 * ShowErrorReport.
 */
#include "core/UDebugLog.h"

#include "core/ULogger.h"
#include "core/UMemoryLogAppender.h"

#include <iostream>
#include <memory>

namespace {
std::unique_ptr<TMemoryLogAppender> debugLog;
std::unique_ptr<TMemoryLogAppender> errorCapture;
TErrorReportHandler reportHandler;
}  // namespace

void InitDebugLog() {
    // A second call does nothing, so the global logger never holds two debug appenders.
    if (debugLog) return;
    debugLog = std::make_unique<TMemoryLogAppender>(DebugLogMaxSize, llDebug);
    TLog::Global().AddAppender(debugLog.get());
}

std::string GetDebugLog() { return debugLog ? debugLog->GetText() : std::string(); }

void ClearDebugLog() {
    if (debugLog) debugLog->Clear();
}

void AttachErrorCapture() {
    if (errorCapture) return;
    errorCapture = std::make_unique<TMemoryLogAppender>(ErrorCaptureMaxSize, llError);
    TLog::Global().AddAppender(errorCapture.get());
}

void DetachErrorCapture() {
    if (!errorCapture) return;
    // The appender is removed from the logger before it is destroyed, so the logger never keeps a
    // dangling pointer.
    TLog::Global().RemoveAppender(errorCapture.get());
    errorCapture.reset();
}

TMemoryLogAppender* ErrorCapture() { return errorCapture.get(); }

// Without an attached capture, this is always false.
bool HasCapturedErrors() { return errorCapture && !errorCapture->GetText().empty(); }

void ClearCapturedErrors() {
    if (errorCapture) errorCapture->Clear();
}

void ReportCapturedErrors(const std::string& message) {
    if (!HasCapturedErrors()) return;
    ShowErrorReport(message, errorCapture->GetText());
    // The capture is cleared only after reporting, so an error is reported once.
    ClearCapturedErrors();
}

void SetErrorReportHandler(TErrorReportHandler handler) { reportHandler = std::move(handler); }

void ShowErrorReport(const std::string& message, const std::string& details) {
    if (reportHandler) reportHandler(message, details);
    else std::cerr << message << "\n";
}
