// Applies the connection settings of one side: owns the side's connection,
// its logon form and its logon option for the life of the side.
#pragma once

#include "app/UObject.h"
#include "dal/UUniConnection.h"
#include "db/UDBLogonOption.h"

#include <memory>

class TDBLogon : public TObject {
public:
    BM_CLASS_NAME(TDBLogon)
    TDBLogon(std::string kind, std::unique_ptr<TUniConnection> connection, std::unique_ptr<TObject> logonForm,
             std::unique_ptr<TDBLogonOption> logonOption)
        : KindName(std::move(kind)),
          Connection(std::move(connection)),
          LogonForm(std::move(logonForm)),
          LogonOption(std::move(logonOption)) {}

    const std::string KindName;
    std::unique_ptr<TUniConnection> Connection;
    std::unique_ptr<TObject> LogonForm;
    std::unique_ptr<TDBLogonOption> LogonOption;

    TUniConnection* GetConnection() const { return Connection.get(); }
};
