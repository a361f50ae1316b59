/*
 * Forwards one side's logon-state questions to its logon driver and catalogue reader, answering
 * null, empty or false when they are unassigned.
 */
#include "ui/UDBFacade.h"

#include "dal/UUniConnection.h"
#include "db/UDBDictionary.h"
#include "db/UDBLogon.h"

TUniConnection* TDBFacade::GetConnection() const { return Logon ? Logon->GetConnection() : nullptr; }

bool TDBFacade::Logoff() {
    if (!Logon) return true;
    Logon->Logoff();
    return !Logon->IsConnected();
}

bool TDBFacade::IsConnected() const { return Logon && Logon->IsConnected(); }

std::string TDBFacade::GetConnectionName() const { return Dictionary ? Dictionary->GetConnectionName() : ""; }

std::string TDBFacade::GetProviderName() const {
    // A missing connection or an empty provider name falls back to the kind.
    if (const TUniConnection* c = GetConnection(); c && !c->ProviderName.empty()) return c->ProviderName;
    return Kind;
}
