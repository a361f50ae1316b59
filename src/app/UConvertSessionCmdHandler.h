// Runs one session file from the command line: opens it through the session
// object factory, runs it with a log outputer on the run's log file, and
// reports whether every item of it was converted whole.
#pragma once

#include <string>

class TConvertSessionObjectFactory;

class TConvertSessionCmdHandler {
public:
    explicit TConvertSessionCmdHandler(TConvertSessionObjectFactory* factory) : SessionObjectFactory(factory) {}

    TConvertSessionObjectFactory* SessionObjectFactory;

    // False when the run failed or an item failed or was only partly
    // converted. An error opening the session leaves this operation.
    bool Run(const std::string& sessionFile, const std::string& logFile);

    // True once the session file was found readable and of a known convert
    // type: a failure after that (loading the session's tables, sampling,
    // converting) is a failed conversion, not a wrong argument.
    bool SessionFileUsable = false;
};
