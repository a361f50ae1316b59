// Named loggers and the process-wide list that owns them. A logger passes a
// message, prefixed by its level, to every appender whose threshold the level
// reaches, in the order the appenders were added; a message no appender takes
// is not formatted. Names match case-insensitively; a logger lives as long as
// the process.
#pragma once

#include "core/ULogAppender.h"

#include <string>
#include <vector>

// "[debug]\t", "[info]\t", ...; unknown levels get the debug prefix.
std::string LogLevelPrefix(unsigned level);

class TLogger {
public:
    explicit TLogger(std::string name) : Name(std::move(name)) {}
    const std::string Name;
    std::vector<TLogAppender*> Appenders;

    void AddAppender(TLogAppender* appender) { Appenders.push_back(appender); }
    void RemoveAppender(TLogAppender* appender);
    void Log(unsigned level, const std::string& text);
    void Debug(const std::string& text) { Log(llDebug, text); }
    void Info(const std::string& text) { Log(llInfo, text); }
    void Error(const std::string& text) { Log(llError, text); }
};

class TLog {
public:
    // Safe to call from any thread.
    static TLogger& GetLogger(const std::string& name);
    // Looked up once.
    static TLogger& Global() {
        static TLogger& global = GetLogger("Global");
        return global;
    }
};
