// Runs SQL scripts on one connection (not owned) through the data access
// layer's script component. The first failing statement stops the script
// and raises its message. After a successful script on a DBF folder the
// connection is reopened so that created or dropped table files are seen.
#pragma once

#include "db/USqlExecutor.h"

class TUniConnection;

class TUniSqlExecutor : public TSqlExecutor {
public:
    BM_CLASS_NAME(TUniSqlExecutor)
    explicit TUniSqlExecutor(TUniConnection* connection = nullptr) : Connection(connection) {}
    void SetConnection(TUniConnection* connection) { Connection = connection; }
    TUniConnection* GetConnection() const { return Connection; }
    bool Execute(const std::string& script) override;

    TUniConnection* Connection;
};
