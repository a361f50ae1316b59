// Runs a script of several statements on one connection, in order. A failing
// statement raises its error unless OnError chooses to go on; the rows of the
// last statement that returns rows stay readable through DataSet.
#pragma once

#include "dal/UDASqlText.h"
#include "dal/UUniQuery.h"

#include <functional>
#include <string>

enum class TErrorAction { eaFail, eaContinue, eaAbort };

class TUniScript {
public:
    explicit TUniScript(TUniConnection* connection = nullptr) : Connection(connection) {}
    TUniConnection* Connection;
    std::string SQL;
    // Called for a failing statement; eaFail raises the error, eaContinue goes
    // on with the next statement, eaAbort stops silently.
    std::function<TErrorAction(const std::string& message, const TScriptStatement& statement)> OnError;
    // Called after each statement with its rows affected (progress).
    std::function<void(const TScriptStatement& statement, int64_t rowsAffected)> AfterExecute;
    // Where rows of the last row-returning statement stay open; optional.
    TUniQuery* DataSet = nullptr;

    void Execute();
};
