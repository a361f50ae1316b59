/*
 * Holds the connection settings and owns the provider connection created on Open, while tracking
 * whether a transaction was started. Options reach the provider through a callback that reads
 * SpecificOptions when asked.
 */
#include "dal/UUniConnection.h"

#include <stdexcept>
#include <strings.h>

bool TCaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    // With strcasecmp, "AutoCommit" and "autocommit" are the same option key.
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

TUniConnection::~TUniConnection() {
    try {
        // Exceptions from Close are swallowed so that destruction never throws.
        Close();
    } catch (...) {
    }
}

void TUniConnection::SetSpecificOption(const std::string& nameValue) {
    const size_t eq = nameValue.find('=');
    // Text without "=" stores the name with an empty value. Only the first "=" splits, so "A=b=c"
    // maps A to "b=c".
    if (eq == std::string::npos) SpecificOptions[nameValue] = "";
    else SpecificOptions[nameValue.substr(0, eq)] = nameValue.substr(eq + 1);
}

std::string TUniConnection::SpecificOption(const std::string& name, const std::string& def) const {
    auto it = SpecificOptions.find(name);
    return it == SpecificOptions.end() ? def : it->second;
}

void TUniConnection::Open() {
    if (FImpl) return;
    auto impl = CreateDAConnection(ProviderName);
    TDAConnectSettings s;
    s.Server = Server;
    s.Port = Port;
    s.Database = Database;
    s.Username = Username;
    s.Password = Password;
    // The lambda captures this, so options are read when the provider asks for them.
    s.Option = [this](const std::string& name, const std::string& def) { return SpecificOption(name, def); };
    impl->Open(s);
    // FImpl is set only after impl->Open succeeds, so a failed open leaves the connection closed.
    FImpl = std::move(impl);
    FInTransaction = false;
}

void TUniConnection::Close() {
    if (!FImpl) return;
    // FImpl is cleared first, so the connection counts as closed even if the provider's Close
    // raises.
    auto impl = std::move(FImpl);
    FInTransaction = false;
    impl->Close();
}

std::string TUniConnection::ServerVersion() const { return FImpl ? FImpl->ServerVersion() : ""; }

bool TUniConnection::Ping() { return FImpl && FImpl->Ping(); }

TDAConnectionImpl& TUniConnection::Impl() const {
    if (!FImpl) throw std::runtime_error("Connection is not open");
    return *FImpl;
}

void TUniConnection::StartTransaction() {
    Impl().StartTransaction();
    FInTransaction = true;
}

void TUniConnection::Commit() {
    Impl().Commit();
    FInTransaction = false;
}

void TUniConnection::Rollback() {
    Impl().Rollback();
    FInTransaction = false;
}
