/*
 * Owns one database connection, its logon option and an SSH tunnel, and opens the connection from
 * an INI section or from command-line parameters. Each logon loads the option, writes it onto the
 * connection and tunnel, opens the connection and then calls AfterLogon. The INI logon also opens
 * the tunnel first when the option asks for SSH. CheckConnection probes the connection and reopens
 * it when the probe fails. Logoff, also run by the destructor, closes the connection and then the
 * tunnel.
 */
#include "db/UDBLogon.h"

#include "core/ULogger.h"
#include "dal/UUniQuery.h"

#include <algorithm>
#include <stdexcept>

TDBLogon::TDBLogon(std::string kind, std::unique_ptr<TUniConnection> connection, std::unique_ptr<TObject> logonForm,
                   std::unique_ptr<TDBLogonOption> logonOption, std::unique_ptr<TSSHConnection> tunnel)
    : KindName(std::move(kind)),
      Connection(std::move(connection)),
      SSHConnection(tunnel ? std::move(tunnel) : std::make_unique<TSSHConnection>()),
      LogonForm(std::move(logonForm)),
      LogonOption(std::move(logonOption)) {
    // After construction neither Connection nor SSHConnection is null, and the option, when given,
    // prepares the connection.
    if (!Connection) Connection = std::make_unique<TUniConnection>();
    if (LogonOption) LogonOption->InitConnection(*Connection);
}

TDBLogon::~TDBLogon() {
    try {
        // Errors from logoff are swallowed so the destructor does not throw.
        Logoff();
    } catch (...) {
    }
}

void ConnectThroughTunnel(TUniConnection& c, TSSHConnection& t) {
    // A direct Oracle server text ("host:port:SID", "host:port/service")
    // carries host and port itself.
    const size_t p1 = c.Server.find(':');
    const bool serverText = c.Port == 0 && p1 != std::string::npos;
    std::string rest;
    if (serverText) {
        const size_t p2 = c.Server.find_first_of(":/", p1 + 1);
        t.DestHost = c.Server.substr(0, p1);
        try {
            t.DestPort = std::stoi(c.Server.substr(p1 + 1, p2 == std::string::npos ? std::string::npos : p2 - p1 - 1));
        } catch (...) {
            // A non-numeric port part, as in "db:x", stops before the tunnel connects.
            throw std::runtime_error("No port in the server text " + c.Server);
        }
        rest = p2 == std::string::npos ? "" : c.Server.substr(p2);
    } else {
        t.DestHost.clear();
        t.DestPort = c.Port;
    }
    // The connection text is rewritten only after connecting, since it uses the tunnel's
    // LocalPort.
    t.Connect();
    if (serverText) {
        c.Server = "127.0.0.1:" + std::to_string(t.LocalPort) + rest;
    } else {
        c.Server = "127.0.0.1";
        c.Port = t.LocalPort;
    }
}

void TDBLogon::OpenTunnel() { ConnectThroughTunnel(*Connection, *SSHConnection); }

bool TDBLogon::LogonFromIniFile(const std::string& fileName, const std::string& section) {
    LogonOption->LoadFromIniFile(fileName, section);
    LogonOption->WriteConnections(*Connection, *SSHConnection);
    if (LogonOption->UseSSH) {
        try {
            OpenTunnel();
        } catch (const std::exception& e) {
            throw std::runtime_error("Can not via ini login database " + Connection->Database +
                                     ". At SSH connect: " + e.what());
        }
    }
    try {
        Connection->Open();
    } catch (const std::exception& e) {
        throw std::runtime_error("Can not via ini login database " + Connection->Database + ". " + e.what());
    }
    LogonOption->AfterLogon(*Connection);
    return Connection->Connected();
}

bool TDBLogon::LogonFromParams(const std::vector<std::string>& params) {
    LogonOption->LoadFromParams(params);
    LogonOption->WriteConnections(*Connection, *SSHConnection);
    // No tunnel is opened on this path, even when UseSSH is set.
    try {
        Connection->Open();
    } catch (const std::exception& e) {
        throw std::runtime_error("Can not via cmd login database " + Connection->Database + ". " + e.what());
    }
    LogonOption->AfterLogon(*Connection);
    return Connection->Connected();
}

void TDBLogon::Logoff() {
    Connection->Close();
    SSHConnection->Disconnect();
}

bool TDBLogon::CheckConnection() {
    const std::string probe = LogonOption ? LogonOption->GetCheckConnectionSql() : "";
    bool alive = false;
    // Without a probe statement, or when not connected, liveness is just Connected().
    if (!probe.empty() && Connection->Connected()) {
        try {
            TUniQuery q(Connection.get());
            q.SetSQL(probe);
            q.Open();
            // Any exception from the probe counts as a dead connection.
            alive = true;
        } catch (...) {
        }
    } else {
        alive = Connection->Connected();
    }
    if (!alive) {
        // A dead connection is reopened once; a failure goes to OnShowError when set, else to the
        // log, and the result is Connected() afterwards.
        try {
            Connection->Close();
            Connection->Open();
        } catch (const std::exception& e) {
            if (OnShowError) OnShowError(e.what());
            else TLog::Global().Error(e.what());
        }
    }
    return Connection->Connected();
}
