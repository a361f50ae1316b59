// The logon driver of one database side: owns the side's data access
// connection, its SSH tunnel, its logon form and its logon option for the
// life of the side, and logs on from an INI section or from command-line
// parameters. Errors of a logon are raised with the path ("ini" or "cmd")
// and the database named; passwords never appear in its messages or logs.
#pragma once

#include "core/UObject.h"
#include "dal/UUniConnection.h"
#include "db/UDBLogonOption.h"
#include "db/USSHConnection.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Opens the tunnel towards the connection's server and points the
// connection at the tunnel's local end (host and port of a direct Oracle
// server text included).
void ConnectThroughTunnel(TUniConnection& connection, TSSHConnection& tunnel);

class TDBLogon : public TObject {
public:
    BM_CLASS_NAME(TDBLogon)
    // The class registry makes the connection, form and option of the kind;
    // the driver makes the SSH tunnel and lets the option prepare the
    // connection. tunnel may be given (tests); otherwise a default one.
    TDBLogon(std::string kind, std::unique_ptr<TUniConnection> connection, std::unique_ptr<TObject> logonForm,
             std::unique_ptr<TDBLogonOption> logonOption, std::unique_ptr<TSSHConnection> tunnel = nullptr);
    ~TDBLogon() override;

    const std::string KindName;
    std::unique_ptr<TUniConnection> Connection;
    std::unique_ptr<TSSHConnection> SSHConnection;
    std::unique_ptr<TObject> LogonForm;
    std::unique_ptr<TDBLogonOption> LogonOption;
    // Shows a failed reconnect to the user; unset, it goes to the error log.
    std::function<void(const std::string& message)> OnShowError;

    TUniConnection* GetConnection() const { return Connection.get(); }
    TObject* GetLogonForm() const { return LogonForm.get(); }
    TDBLogonOption* GetLogonOption() const { return LogonOption.get(); }
    TSSHConnection* GetSSHConnection() const { return SSHConnection.get(); }

    bool LogonFromIniFile(const std::string& fileName, const std::string& section);
    bool LogonFromParams(const std::vector<std::string>& params);
    void Logoff();
    bool IsConnected() const { return Connection->Connected(); }
    // Probes the connection (the kind's check statement, or its connected
    // state) and reconnects when it is dead; a failure is shown and swallowed.
    bool CheckConnection();
    std::string GetConnectionName() const { return LogonOption->GetConnectionName(*Connection); }

private:
    void OpenTunnel();
};
