// Connection settings of an Oracle side: user, connect mode and either a TNS
// alias ("OCI Connect") or host, port and SID or service name ("TCP/IP
// Connect"). The server text of a connection is "host:port:SID" or
// "host:port/service" for a direct connection, else the alias. The bounds
// of waiting (ConnectTimeout for the whole logon, CallTimeout per call, in
// seconds) and the TLS files and checks are optional texts passed on to the
// connection only when set.
#pragma once

#include "db/UDBLogonOption.h"

class TOracleDBLogonOption : public TDBLogonOption {
public:
    BM_CLASS_NAME(TOracleDBLogonOption)

    static constexpr const char* OCIConnect = "OCI Connect";
    static constexpr const char* TCPConnect = "TCP/IP Connect";

    std::string Username;
    std::string Protocol = TCPConnect;
    std::string Server;
    std::string Port = "1521";
    std::string Database;
    std::string Mode = "normal";
    std::string ConnectTimeout;
    std::string CallTimeout;
    std::string SSLCAFile;
    std::string SSLCertFile;
    std::string SSLKeyFile;
    std::string SSLServerCertDN;

    bool Validate() override;
    void LoadFromRegistry(const std::string& entryName) override;
    void SaveToRegistry(const std::string& entryName) override;
    void LoadFromIniFile(const std::string& fileName, const std::string& section) override;
    void SaveToIniFile(const std::string& fileName, const std::string& section) override;
    void LoadFromParams(const std::vector<std::string>& params) override;
    std::string GetParamsText() const override;
    void ReadConnection(const TUniConnection& connection) override;
    void WriteConnection(TUniConnection& connection) const override;
    std::string GetDBType() const override { return "Oracle"; }
    std::string GetCheckConnectionSql() const override { return "select sysdate from dual"; }

    // Without ":" an alias (OCI); else host:port:SID, or host:port/service
    // whose database keeps the "/" (TCP/IP).
    void ParseServer(const std::string& text);
    std::string ComposeServer() const;

private:
    // " oracle_connect_timeout=\"15\"" ... for the optional settings that are set.
    std::string OptionalParamsText() const;
};
