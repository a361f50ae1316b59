// A data access connection: provider name, server, port, database, user,
// password and provider-specific options ("Name=Value" texts). Opening hands
// the settings to the provider registered under ProviderName; the provider
// connection lives while the connection is open. Outside StartTransaction
// the provider decides: DBF writes reach the files at once, while an Oracle
// session commits only on Commit (or with its option AutoCommit=True).
#pragma once

#include "core/UObject.h"
#include "dal/UDAProvider.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct TCaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class TUniConnection : public TObject {
public:
    BM_CLASS_NAME(TUniConnection)
    ~TUniConnection() override;

    std::string ProviderName;
    std::string Server;
    int Port = 0;
    std::string Database;
    std::string Username;
    std::string Password;
    bool LoginPrompt = false;
    std::map<std::string, std::string, TCaseInsensitiveLess> SpecificOptions;

    // "Name=Value" texts, as a list of provider options is usually written.
    void SetSpecificOption(const std::string& nameValue);
    std::string SpecificOption(const std::string& name, const std::string& def = "") const;

    virtual bool Connected() const { return FImpl != nullptr; }
    virtual void Open();
    virtual void Close();
    void Connect() { Open(); }
    void Disconnect() { Close(); }
    virtual std::string ServerVersion() const;
    // False when closed or when the provider finds the session gone.
    bool Ping();

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return FInTransaction; }

    // The provider connection; raises "Connection is not open" when closed.
    TDAConnectionImpl& Impl() const;

protected:
    std::unique_ptr<TDAConnectionImpl> FImpl;
    bool FInTransaction = false;
};
