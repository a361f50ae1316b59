// Connection settings of one database side: the fields every kind shares
// (Unicode flag, SSH tunnel settings) and the operations that move settings
// between the registry, INI sections, command-line parameters and a data
// access connection. One class per kind derives from it.
#pragma once

#include "db/ULogonOption.h"
#include "db/USSHConnectionOption.h"

class TUniConnection;
class TSSHConnection;

// Username + "@", Server + ":", Port + ":" (when above 0), Database; one
// trailing ":" removed.
std::string GetConnectionNameOf(const TUniConnection& connection);

class TDBLogonOption : public TLogonOption {
public:
    BM_CLASS_NAME(TDBLogonOption)

    // A boolean as text, handed to the connection as it stands.
    std::string UseUnicode = "False";
    bool UseSSH = false;
    TSSHConnectionOption SSHOption;

    std::string GetRegistryKey() const override;
    void LoadFromRegistry(const std::string& entryName) override;
    void SaveToRegistry(const std::string& entryName) override;
    void LoadFromIniFile(const std::string& fileName, const std::string& section) override;
    void SaveToIniFile(const std::string& fileName, const std::string& section) override;
    std::string GetKindName() const override { return GetDBType(); }
    std::string GetDescription() const override;

    virtual void ReadConnection(const TUniConnection& connection) = 0;
    virtual void WriteConnection(TUniConnection& connection) const = 0;
    virtual std::string GetDBType() const = 0;
    virtual void ReadConnections(const TUniConnection& connection, const TSSHConnection& tunnel);
    virtual void WriteConnections(TUniConnection& connection, TSSHConnection& tunnel) const;
    virtual void InitConnection(TUniConnection& connection) {}
    virtual void AfterLogon(TUniConnection& connection) {}
    virtual std::string GetConnectionName(const TUniConnection& connection) const;
    // The statement that proves a connection alive; "" when the kind has none.
    virtual std::string GetCheckConnectionSql() const { return ""; }
};
