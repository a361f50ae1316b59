/*
 * Implements the logger's appender list and the named-logger registry. Log filters by each
 * appender's threshold, while GetLogger creates or finds loggers by case-insensitive name under a
 * mutex.
 */
#include "core/ULogger.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <strings.h>

std::string LogLevelPrefix(unsigned level) {
    switch (level) {
        case llInfo: return "[info]\t";
        case llWarn: return "[warn]\t";
        case llError: return "[error]\t";
        case llFatal: return "[fatal]\t";
        default: return "[debug]\t";
    }
}

void TLogger::RemoveAppender(TLogAppender* appender) {
    // Every occurrence of the appender is removed, and an appender that is not present leaves the
    // list unchanged.
    Appenders.erase(std::remove(Appenders.begin(), Appenders.end(), appender), Appenders.end());
}

void TLogger::Log(unsigned level, const std::string& text) {
    // Returns before building the prefixed line when no appender would accept the level.
    if (std::none_of(Appenders.begin(), Appenders.end(),
                     [level](const TLogAppender* a) { return level >= a->Threshold; }))
        return;
    const std::string line = LogLevelPrefix(level) + text;
    // The loop runs over a copy, so an appender that adds or removes appenders inside Append does
    // not invalidate it.
    for (TLogAppender* a : std::vector<TLogAppender*>(Appenders))
        if (level >= a->Threshold) a->Append(line);
}

TLogger& TLog::GetLogger(const std::string& name) {
    // Node-based so references stay valid for the life of the process.
    static std::list<TLogger> loggers;
    static std::mutex guard;
    const std::lock_guard<std::mutex> lock(guard);
    for (TLogger& l : loggers)
        if (strcasecmp(l.Name.c_str(), name.c_str()) == 0) return l;
    return loggers.emplace_back(name);
}
