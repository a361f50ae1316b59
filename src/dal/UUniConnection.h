// A data access connection: provider name, server, port, database, user,
// password and provider-specific options ("Name=Value" texts). The provider
// named by ProviderName does the work; without one registered, opening fails
// with a message naming the provider.
#pragma once

#include "app/UObject.h"

#include <map>
#include <string>

class TUniConnection : public TObject {
public:
    BM_CLASS_NAME(TUniConnection)

    std::string ProviderName;
    std::string Server;
    int Port = 0;
    std::string Database;
    std::string Username;
    std::string Password;
    bool LoginPrompt = false;
    std::map<std::string, std::string> SpecificOptions;

    virtual bool Connected() const { return FConnected; }
    virtual void Open();
    virtual void Close() { FConnected = false; }
    virtual std::string ServerVersion() const { return ""; }

protected:
    bool FConnected = false;
};
