/*
 * Runs SQL on one connection in two ways. Execute hands a whole script to the script component,
 * whose error handler records the first message and aborts. ExecuteEach runs statements supplied
 * by the caller one at a time through a single reused query. After a run with no failure, both
 * close and reopen a connected DBF connection.
 */
#include "db/UUniSqlExecutor.h"

#include "core/ULogger.h"
#include "dal/UUniConnection.h"
#include "dal/UUniScript.h"

#include <stdexcept>

bool TUniSqlExecutor::Execute(const std::string& script) {
    TLog::Global().Debug(script);
    if (!Connection) throw std::runtime_error("TUniSqlExecutor.Execute Error no connection");
    bool success = true;
    std::string failure;
    TUniScript s(Connection);
    s.SQL = script;
    // The lambda captures success and failure by reference, and returning eaAbort stops the
    // script, so failure holds the message of the first statement that failed.
    s.OnError = [&](const std::string& message, const TScriptStatement&) {
        success = false;
        failure = message;
        return TErrorAction::eaAbort;
    };
    s.Execute();
    if (!success) throw std::runtime_error(failure);
    if (Connection->ProviderName == "DBF" && Connection->Connected()) {
        Connection->Close();
        Connection->Open();
    }
    return success;
}

void TUniSqlExecutor::ExecuteEach(const std::function<bool(TScriptStatement&)>& next,
                                  const std::function<void(const TScriptStatement&)>& before) {
    if (!Connection) throw std::runtime_error("TUniSqlExecutor.Execute Error no connection");
    TUniQuery query(Connection);
    TScriptStatement statement;
    // next fills the same statement object on each pass and returns false to end the loop. A
    // failing Execute propagates its exception, so the DBF reopen below is skipped.
    while (next(statement)) {
        if (before) before(statement);
        TLog::Global().Debug(statement.Text);
        query.SetSQL(statement.Text);
        query.Execute();
    }
    if (Connection->ProviderName == "DBF" && Connection->Connected()) {
        Connection->Close();
        Connection->Open();
    }
}
