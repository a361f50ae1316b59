/*
 * Moves the SSH tunnel settings (host, port, user name and password, plus the save and encryption
 * flags) between these fields, a registry key, an INI section and a TSSHConnection. On loading,
 * the password is decrypted only when the encrypted flag is set and the stored text is not empty.
 * Saving always writes the flag as true and encrypts any non-empty password. ReadTunnel and
 * WriteTunnel copy only host, port, user and password.
 */
#include "db/USSHConnectionOption.h"

#include "core/UMyIniFile.h"
#include "db/UCryptUtil.h"
#include "db/ULogonOption.h"
#include "db/USSHConnection.h"
#include "platform/UIniFile.h"
#include "platform/URegistry.h"

void TSSHConnectionOption::LoadFromRegistry(const std::string& key) {
    SSHHost = RegReadString(key, "SSHHost", "");
    SSHPort = static_cast<int>(RegReadInt(key, "SSHPort", 22));
    SSHUserName = RegReadString(key, "SSHUserName", "");
    SSHSavePassword = RegReadBool(key, "SSHSavePassword", false);
    SSHPasswordEncrypted = RegReadBool(key, "SSHPasswordEncrypted", false);
    const std::string stored = RegReadString(key, "SSHPassword", "");
    // Without the flag, the stored text is taken as the password itself.
    SSHPassword = SSHPasswordEncrypted && !stored.empty() ? DecryptPassword(stored) : stored;
}

void TSSHConnectionOption::SaveToRegistry(const std::string& key) {
    WriteRegText(key, "SSHHost", SSHHost);
    RegWriteInt(key, "SSHPort", SSHPort);
    WriteRegText(key, "SSHUserName", SSHUserName);
    RegWriteBool(key, "SSHSavePassword", SSHSavePassword);
    RegWriteBool(key, "SSHPasswordEncrypted", true);
    // The password is written only when SSHSavePassword is set; otherwise an empty value replaces
    // any stored one.
    WriteRegText(key, "SSHPassword", SSHSavePassword && !SSHPassword.empty() ? EncryptPassword(SSHPassword) : "");
}

void TSSHConnectionOption::LoadFromIniFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(AbsoluteFileName(fileName));
    SSHHost = ini.ReadString(section, "SSHHost", "");
    SSHPort = static_cast<int>(ini.ReadInteger(section, "SSHPort", 22));
    SSHUserName = ini.ReadString(section, "SSHUserName", "");
    SSHSavePassword = ini.ReadBool(section, "SSHSavePassword", false);
    SSHPasswordEncrypted = ini.ReadBool(section, "SSHPasswordEncrypted", false);
    const std::string stored = ini.ReadString(section, "SSHPassword", "");
    SSHPassword = SSHPasswordEncrypted && !stored.empty() ? DecryptPassword(stored) : stored;
}

void TSSHConnectionOption::SaveToIniFile(const std::string& fileName, const std::string& section) {
    TIniFile ini(fileName);
    ini.WriteString(section, "SSHHost", SSHHost);
    ini.WriteInteger(section, "SSHPort", SSHPort);
    ini.WriteString(section, "SSHUserName", SSHUserName);
    ini.WriteBool(section, "SSHSavePassword", SSHSavePassword);
    ini.WriteBool(section, "SSHPasswordEncrypted", true);
    ini.WriteString(section, "SSHPassword", SSHPassword.empty() ? "" : EncryptPassword(SSHPassword));
}

// Authentication kind, key file and ports are not copied in either direction.
void TSSHConnectionOption::ReadTunnel(const TSSHConnection& tunnel) {
    SSHHost = tunnel.Host;
    SSHPort = tunnel.Port;
    SSHUserName = tunnel.User;
    SSHPassword = tunnel.Password;
}

void TSSHConnectionOption::WriteTunnel(TSSHConnection& tunnel) const {
    tunnel.Host = SSHHost;
    tunnel.Port = SSHPort;
    tunnel.User = SSHUserName;
    tunnel.Password = SSHPassword;
}
