/*
 * Formats local timestamps and appends log lines to files. Each line opens the file in append
 * mode, writes, and closes it under one static mutex. TFileLogAppender forwards every accepted
 * line to AppendLogLine.
 */
#include "core/UFileLogAppender.h"

#include "platform/UHandle.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <stdexcept>

std::string LogTimestamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    // The milliseconds come from the epoch count modulo 1000, because time_t holds whole seconds
    // only.
    const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    // localtime_r fills the caller's own struct, so concurrent calls do not share a buffer.
    localtime_r(&t, &tm);
    // Room for any int in every field, so the text is never cut.
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d:%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buf;
}

void AppendLogLine(const std::string& fileName, const std::string& text) {
    if (fileName.empty()) return;
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    // Binary append mode writes CR LF as given, and every write goes to the end of the file.
    TFileHandle f(std::fopen(fileName.c_str(), "ab"));
    // errno is read straight after the failed fopen, so the message names the cause of the open
    // failure.
    if (!f) throw std::runtime_error("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    const std::string line = "[" + LogTimestamp() + "] " + text + "\r\n";
    const bool ok = std::fwrite(line.data(), 1, line.size(), f.get()) == line.size();
    // release() hands the FILE to fclose so the handle wrapper does not close it a second time. A
    // close failure is reported, because buffered data may be flushed only at that point.
    const bool closed = std::fclose(f.release()) == 0;
    if (!ok || !closed) throw std::runtime_error("Cannot write to file \"" + fileName + "\". " + std::strerror(errno));
}
