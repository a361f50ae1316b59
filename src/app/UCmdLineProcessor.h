// The command-line run: name=value arguments, the log file named by
// "logfile" (info level and above from the logger "cmdline"), and one action
// chosen by ProcessParams. Everything the run has to say goes to that file.
// Invariant: ExitStatus is 0 only when the run did what it was asked and every
// part of it succeeded; it keeps the most serious failure seen.
#pragma once

#include "core/UObject.h"

#include <memory>
#include <string>
#include <vector>

class TLogger;
class TFileLogAppender;
class TConvertSessionObjectFactory;

// Exit statuses of a command-line run, documented in the README.
enum TExitStatus : int {
    esSuccess = 0,
    esConversionFailed = 1,  // an item failed or was only partly converted, or an SQL file failed
    esUsage = 2,             // no action, or a session, workspace or SQL file that cannot be used
    esLogonFailed = 3,       // a database could not be logged on to; nothing was run
};

class TCmdLineProcessor : public TObject {
public:
    BM_CLASS_NAME(TCmdLineProcessor)
    TCmdLineProcessor();
    ~TCmdLineProcessor() override;

    std::vector<std::string> Params;
    std::string LogFileName;
    TConvertSessionObjectFactory* SessionObjectFactory = nullptr;
    TLogger& Logger;
    std::unique_ptr<TFileLogAppender> LogAppender;
    int ExitStatus = esSuccess;
    // Why the log file named by "logfile" cannot be written; then nothing runs.
    std::string LogFileError;

    // The whole run; false when there are no arguments or the action failed.
    bool Execute(const std::vector<std::string>& args);
    virtual bool ProcessParams() { return false; }
    // Keeps the more serious of the current status and `status`.
    void Fail(int status);
    // The line for standard error that goes with ExitStatus: what happened and
    // where to read more (the log file, or that none was kept).
    std::string ExitMessage() const;

    // The value of the first argument whose name (the text before the first
    // "=") matches case-insensitively, with surrounding blanks and one pair
    // of enclosing double quotes removed; "" when absent.
    std::string ParamValue(const std::string& name) const;
    bool HasParam(const std::string& name) const;
    // Lower-cased names of all arguments that have an equals sign.
    std::vector<std::string> ParamNames() const;
};
