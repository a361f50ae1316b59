// Runs SQL scripts on one connection (not owned) through the data access
// layer's script component. The first failing statement stops the script
// and raises its message. After a successful script on a DBF folder the
// connection is reopened so that created or dropped table files are seen.
#pragma once

#include "dal/UDASqlText.h"
#include "db/USqlExecutor.h"

#include <functional>

class TUniConnection;

class TUniSqlExecutor : public TSqlExecutor {
public:
    BM_CLASS_NAME(TUniSqlExecutor)
    explicit TUniSqlExecutor(TUniConnection* connection = nullptr) : Connection(connection) {}
    void SetConnection(TUniConnection* connection) { Connection = connection; }
    TUniConnection* GetConnection() const { return Connection; }
    bool Execute(const std::string& script) override;
    // Runs the statements that `next` hands out, one by one, until it returns
    // false; `before` sees each statement before it runs. The first failing
    // statement raises its message.
    void ExecuteEach(const std::function<bool(TScriptStatement&)>& next,
                     const std::function<void(const TScriptStatement&)>& before);

    TUniConnection* Connection;
};
