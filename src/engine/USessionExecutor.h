// The runner of a whole session: holds the session and the outputer that
// receives the report lines (neither owned). Subclasses decide how a
// session's items are run and how a running session is stopped.
#pragma once

#include "core/UObject.h"

class TTaskSession;
class TOutputer;

class TSessionExecutor : public TObject {
public:
    BM_CLASS_NAME(TSessionExecutor)

    TTaskSession* Session = nullptr;
    TOutputer* Outputer = nullptr;
    bool CommandLineMode = false;

    virtual void SetSession(TTaskSession* session) { Session = session; }
    virtual bool Execute() = 0;
    virtual void Stop() = 0;

    void SetOutputer(TOutputer* outputer) { Outputer = outputer; }
    void SetCommandLineMode(bool value) { CommandLineMode = value; }
};
