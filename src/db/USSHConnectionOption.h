// SSH tunnel settings of one logon option, stored in the same registry
// subkey and INI section as the option that owns them. The password is held
// in clear only in memory and stored scrambled.
#pragma once

#include <string>

class TSSHConnection;

class TSSHConnectionOption {
public:
    std::string SSHHost;
    int SSHPort = 22;
    std::string SSHUserName;
    bool SSHSavePassword = false;
    std::string SSHPassword;
    bool SSHPasswordEncrypted = false;

    void LoadFromRegistry(const std::string& key);
    void SaveToRegistry(const std::string& key);
    void LoadFromIniFile(const std::string& fileName, const std::string& section);
    void SaveToIniFile(const std::string& fileName, const std::string& section);
    void ReadTunnel(const TSSHConnection& tunnel);
    void WriteTunnel(TSSHConnection& tunnel) const;
};
