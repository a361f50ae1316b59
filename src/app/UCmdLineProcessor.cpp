/*
 * Runs a command line of name=value arguments. Execute checks that the log file can be opened,
 * attaches a file appender to the "cmdline" logger, then hands over to the subclass's
 * ProcessParams. ExitStatus collects the worst status through Fail, and ExitMessage turns it into
 * a line for the user. Lookups ignore the case of names and skip arguments that have no equals
 * sign.
 */
#include "app/UCmdLineProcessor.h"

#include "core/UFileLogAppender.h"
#include "core/ULogger.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {
// Strips leading and trailing whitespace; an all-blank string gives "".
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}
}  // namespace

TCmdLineProcessor::TCmdLineProcessor() : Logger(TLog::GetLogger("cmdline")) {}

// The appender is detached before the unique_ptr frees it, so the logger keeps no pointer to freed
// memory.
TCmdLineProcessor::~TCmdLineProcessor() {
    if (LogAppender) Logger.RemoveAppender(LogAppender.get());
}

void TCmdLineProcessor::Fail(int status) {
    // Usage and logon failures mean nothing ran; they outrank a failed conversion.
    if (status > ExitStatus) ExitStatus = status;
}

bool TCmdLineProcessor::Execute(const std::vector<std::string>& args) {
    ExitStatus = esSuccess;
    if (args.empty()) {
        Fail(esUsage);
        return false;
    }
    Params = args;
    LogFileName = ParamValue("logfile");
    if (!LogFileName.empty()) {
        // A run whose log cannot be written would fail without a word.
        std::FILE* f = std::fopen(LogFileName.c_str(), "ab");
        if (!f) {
            LogFileError = std::strerror(errno);
            Fail(esUsage);
            return false;
        }
        std::fclose(f);
    }
    LogAppender = std::make_unique<TFileLogAppender>(LogFileName, llInfo);
    Logger.AddAppender(LogAppender.get());
    try {
        const bool done = ProcessParams();
        // A false return with no status recorded becomes esConversionFailed, so a failed run never
        // exits with 0.
        if (!done && ExitStatus == esSuccess) Fail(esConversionFailed);
        return done && ExitStatus == esSuccess;
    } catch (const std::exception& e) {
        if (ExitStatus == esSuccess) Fail(esConversionFailed);
        // The logging call is guarded so that a failing logger cannot let an exception escape
        // Execute.
        try {
            Logger.Error(e.what());
        } catch (...) {
        }
        return false;
    }
}

std::string TCmdLineProcessor::ExitMessage() const {
    if (!LogFileError.empty())
        return "the log file " + LogFileName + " cannot be written (" + LogFileError + "); nothing was run";
    const std::string more =
        LogFileName.empty() ? "no log was kept (logfile=FILE keeps one)" : "see the log file " + LogFileName;
    switch (ExitStatus) {
        case esSuccess: return "";
        case esConversionFailed: return "the run failed or converted only part of the rows; " + more;
        case esUsage: return "an action could not be started: check the arguments (see --help); " + more;
        case esLogonFailed: return "logon failed, nothing was run; " + more;
        default: return "the run failed; " + more;
    }
}

std::string TCmdLineProcessor::ParamValue(const std::string& name) const {
    for (const std::string& p : Params) {
        const size_t eq = p.find('=');
        if (eq == std::string::npos) continue;
        if (strcasecmp(p.substr(0, eq).c_str(), name.c_str()) != 0) continue;
        std::string v = Trim(p.substr(eq + 1));
        // Example: the argument session= " a.uld " is trimmed to "a.uld" with its quotes, then
        // trimmed again inside them, giving a.uld.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = Trim(v.substr(1, v.size() - 2));
        return v;
    }
    return "";
}

// Compares against the lower-cased names from ParamNames, so the match ignores case, and an
// argument without "=" never counts.
bool TCmdLineProcessor::HasParam(const std::string& name) const {
    const auto names = ParamNames();
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::find(names.begin(), names.end(), lower) != names.end();
}

std::vector<std::string> TCmdLineProcessor::ParamNames() const {
    std::vector<std::string> names;
    for (const std::string& p : Params) {
        const size_t eq = p.find('=');
        if (eq == std::string::npos) continue;
        std::string n = p.substr(0, eq);
        std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
        names.push_back(n);
    }
    return names;
}
