// The program's standard memory logs on "Global": the debug log (all levels,
// 524288 characters, from start-up to program end) and the error capture
// (error level, 1024 characters, only while the window path runs).
#pragma once

#include <functional>
#include <string>

class TMemoryLogAppender;

constexpr size_t DebugLogMaxSize = 524288;
constexpr size_t ErrorCaptureMaxSize = 1024;

// Creates the debug log and attaches it to "Global" (idempotent).
void InitDebugLog();
std::string GetDebugLog();
void ClearDebugLog();

// The error capture is created and attached by the window path.
void AttachErrorCapture();
void DetachErrorCapture();
TMemoryLogAppender* ErrorCapture();
bool HasCapturedErrors();
void ClearCapturedErrors();
// Shows the error report (through the handler the window layer installs) when
// errors were captured, then clears the capture.
void ReportCapturedErrors(const std::string& message);

// The error report window; without one installed, reports go to standard error.
using TErrorReportHandler = std::function<void(const std::string& message, const std::string& details)>;
void SetErrorReportHandler(TErrorReportHandler handler);
void ShowErrorReport(const std::string& message, const std::string& details = "");
