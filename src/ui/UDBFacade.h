// One database side as the window layer sees it: the kind, the side's logon
// driver, catalogue reader and statement executor (none owned; the
// application object owns them for the life of the process), and the logon
// state questions the main window asks.
#pragma once

#include <string>

class TDBLogon;
class TDBDictionary;
class TUniSqlExecutor;
class TUniConnection;

class TDBFacade {
public:
    std::string Kind;
    TDBLogon* Logon = nullptr;
    TDBDictionary* Dictionary = nullptr;
    TUniSqlExecutor* Executor = nullptr;

    bool IsAssigned() const { return Logon != nullptr; }
    TUniConnection* GetConnection() const;
    // Closes the connection, then the tunnel; true when the side is closed.
    bool Logoff();
    bool IsConnected() const;
    // The catalogue reader's name of the connection, for the window title.
    std::string GetConnectionName() const;
    // The provider name ("DBF", "Oracle"), or the kind when there is none.
    std::string GetProviderName() const;
};
