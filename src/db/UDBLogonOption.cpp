/*
 * Moves the settings every kind shares between the registry, INI sections and a connection with
 * its SSH tunnel; the kind's own fields are left to the base class and the derived kind. Each load
 * and save runs the base class first, then the shared fields, and the SSH settings are read or
 * written only when UseSSH is set.
 */
#include "db/UDBLogonOption.h"

#include "core/UMyIniFile.h"
#include "dal/UUniConnection.h"
#include "db/UDBUtils.h"
#include "db/USSHConnection.h"
#include "db/UTableInfo.h"
#include "platform/UIniFile.h"
#include "platform/URegistry.h"

// Example: user "app", server "db1", port 5432 and an empty database build "app@db1:5432:", and
// the one trailing colon is dropped, giving "app@db1:5432".
std::string GetConnectionNameOf(const TUniConnection& c) {
    std::string name;
    if (!c.Username.empty()) name += c.Username + "@";
    if (!c.Server.empty()) name += c.Server + ":";
    if (c.Port > 0) name += std::to_string(c.Port) + ":";
    if (!c.Database.empty()) name += c.Database;
    if (!name.empty() && name.back() == ':') name.pop_back();
    return name;
}

// Two kind names are respelled before "List" is appended, so for those kinds the key differs from
// GetDBType.
std::string TDBLogonOption::GetRegistryKey() const {
    std::string kind = GetDBType();
    if (kind == "PostgreSQL") kind = "Postgres";
    if (kind == "SQL Server") kind = "SqlServer";
    return "Software\\Harnwell\\" + kind + "List";
}

void TDBLogonOption::LoadFromRegistry(const std::string& entryName) {
    TLogonOption::LoadFromRegistry(entryName);
    const std::string key = GetEntryKey(entryName);
    // Without a stored UseUnicode value the text becomes "0" rather than "True" or "False".
    UseUnicode = RegValueExists(key, "UseUnicode") ? (RegReadBool(key, "UseUnicode", false) ? "True" : "False") : "0";
    UseSSH = RegReadBool(key, "UseSSH", false);
    if (UseSSH) SSHOption.LoadFromRegistry(key);
}

void TDBLogonOption::SaveToRegistry(const std::string& entryName) {
    TLogonOption::SaveToRegistry(entryName);
    const std::string key = GetEntryKey(entryName);
    RegWriteBool(key, "UseUnicode", TextToBool(UseUnicode, false));
    RegWriteBool(key, "UseSSH", UseSSH);
    if (UseSSH) SSHOption.SaveToRegistry(key);
}

void TDBLogonOption::LoadFromIniFile(const std::string& fileName, const std::string& section) {
    TLogonOption::LoadFromIniFile(fileName, section);
    TMyIniFile ini(AbsoluteFileName(fileName));
    UseUnicode = ini.ReadBool(section, "UseUnicode", false) ? "True" : "False";
    UseSSH = ini.ReadBool(section, "UseSSH", false);
    // When UseSSH is false, SSHOption keeps whatever it held before.
    if (UseSSH) SSHOption.LoadFromIniFile(fileName, section);
}

void TDBLogonOption::SaveToIniFile(const std::string& fileName, const std::string& section) {
    TLogonOption::SaveToIniFile(fileName, section);
    TIniFile ini(fileName);
    ini.WriteBool(section, "UseUnicode", TextToBool(UseUnicode, false));
    ini.WriteBool(section, "UseSSH", UseSSH);
    // DBType is written here but not read back by LoadFromIniFile.
    ini.WriteString(section, "DBType", GetDBType());
    if (UseSSH) SSHOption.SaveToIniFile(fileName, section);
}

std::string TDBLogonOption::GetDescription() const {
    return "DBType: " + GetDBType() + ", UseSSH: " + BoolText(UseSSH) + ", UseUnicode: " + UseUnicode;
}

void TDBLogonOption::ReadConnections(const TUniConnection& connection, const TSSHConnection& tunnel) {
    // UseSSH follows the tunnel's active state, while the tunnel's settings are copied either way.
    UseSSH = tunnel.IsActive();
    SSHOption.ReadTunnel(tunnel);
    ReadConnection(connection);
}

void TDBLogonOption::WriteConnections(TUniConnection& connection, TSSHConnection& tunnel) const {
    SSHOption.WriteTunnel(tunnel);
    WriteConnection(connection);
}

std::string TDBLogonOption::GetConnectionName(const TUniConnection& connection) const {
    return GetConnectionNameOf(connection);
}
