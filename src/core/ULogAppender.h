// The appender interface of the logger library: a level threshold and a
// target. Loggers hold appenders by reference and never own them.
#pragma once

#include <string>

enum TLogLevel : unsigned { llDebug = 0, llInfo = 1, llWarn = 2, llError = 3, llFatal = 4 };

class TLogAppender {
public:
    virtual ~TLogAppender() = default;
    unsigned Threshold = llDebug;
    virtual void Append(const std::string& line) = 0;
};
