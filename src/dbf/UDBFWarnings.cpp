/*
 * Passes engine warnings to a replaceable handler, or to two loggers when none is set, with each
 * distinct text sent only once until the handler is next replaced. The shared state is guarded by
 * gMutex.
 */
#include "dbf/UDBFWarnings.h"

#include "core/ULogger.h"

#include <mutex>
#include <set>

namespace {

std::mutex gMutex;
TDBFWarningHandler gHandler;
// Holds the texts already passed on. SetDBFWarningHandler clears it.
std::set<std::string> gSaid;

void DefaultHandler(const std::string& text) {
    TLog::GetLogger("cmdline").Log(llWarn, text);
    TLog::Global().Log(llWarn, text);
}

}  // namespace

TDBFWarningHandler SetDBFWarningHandler(TDBFWarningHandler handler) {
    std::lock_guard<std::mutex> lock(gMutex);
    TDBFWarningHandler old = std::move(gHandler);
    gHandler = std::move(handler);
    gSaid.clear();
    return old;
}

void DBFWarning(const std::string& text) {
    TDBFWarningHandler handler;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (!gSaid.insert(text).second) return;
        handler = gHandler;
    }
    // The handler is called after the lock is released, so a handler that warns again does not
    // block on gMutex.
    if (handler) handler(text);
    else DefaultHandler(text);
}

void DBFWarningEachTime(const std::string& text) {
    TDBFWarningHandler handler;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        handler = gHandler;
    }
    if (handler) handler(text);
    else DefaultHandler(text);
}
