// Appends timestamped lines to a log file. Every line opens and closes the
// file under one process-wide lock, so files are complete at every moment and
// lines of two writers never interleave.
#pragma once

#include "core/ULogAppender.h"

#include <string>

// "yyyy-mm-dd hh:mm:ss:zzz" of the current local time.
std::string LogTimestamp();

// Writes "[" + timestamp + "] " + text + CR LF; an empty file name writes
// nothing. A file that cannot be opened or written raises an exception.
void AppendLogLine(const std::string& fileName, const std::string& text);

class TFileLogAppender : public TLogAppender {
public:
    explicit TFileLogAppender(std::string fileName = "", unsigned threshold = llDebug) : FileName(std::move(fileName)) {
        Threshold = threshold;
    }
    std::string FileName;
    void Append(const std::string& line) override { AppendLogLine(FileName, line); }
};
