// Runs SQL scripts on one connection (not owned).
#pragma once

#include "app/UObject.h"

class TUniConnection;

class TUniSqlExecutor : public TObject {
public:
    BM_CLASS_NAME(TUniSqlExecutor)
    explicit TUniSqlExecutor(TUniConnection* connection = nullptr) : Connection(connection) {}
    TUniConnection* Connection;
};
