// Root of the connection settings objects: the password fields, the list of
// recent databases kept under the kind's registry key, and the entry name
// encoding of that list. Passwords are held in clear only in memory; every
// stored form is scrambled (UCryptUtil).
#pragma once

#include "core/UObject.h"

#include <string>
#include <vector>

class TLogonOption : public TObject {
public:
    BM_CLASS_NAME(TLogonOption)

    std::string Password;
    bool SavePassword = false;
    bool PasswordEncrypted = false;
    std::string ErrorText;

    virtual std::string GetRegistryKey() const = 0;
    // False with ErrorText set when the settings cannot work.
    virtual bool Validate() = 0;
    virtual void LoadFromRegistry(const std::string& entryName);
    virtual void SaveToRegistry(const std::string& entryName);
    virtual void LoadFromIniFile(const std::string& fileName, const std::string& section);
    virtual void SaveToIniFile(const std::string& fileName, const std::string& section);
    virtual std::string GetKindName() const = 0;
    // name=value texts, as the command line hands them over.
    virtual void LoadFromParams(const std::vector<std::string>& params) = 0;
    // The command-line parameters of these settings (password in clear).
    virtual std::string GetParamsText() const = 0;
    virtual std::string GetDescription() const { return ""; }

    std::string GetEntryKey(const std::string& entryName) const;
    static std::string EncodeEntryName(const std::string& name);
    static std::string DecodeEntryName(const std::string& name);
    void GetRecentDatabases(std::vector<std::string>& list) const;
    std::string GetLastServer(const std::string& side) const;
    void SetLastServer(const std::string& entryName, const std::string& side);
};

// Registry value helpers: booleans and integers stored as decimal text.
// Reading never creates a missing value.
bool RegReadBool(const std::string& key, const std::string& name, bool def);
long long RegReadInt(const std::string& key, const std::string& name, long long def);
std::string RegReadString(const std::string& key, const std::string& name, const std::string& def);
void RegWriteBool(const std::string& key, const std::string& name, bool value);
void RegWriteInt(const std::string& key, const std::string& name, long long value);

// The value of "name=value" whose name matches (case-insensitively), trimmed;
// "" when absent.
std::string ParamValue(const std::vector<std::string>& params, const std::string& name);
// Absolute form of a file name, as the INI readers open files.
std::string AbsoluteFileName(const std::string& fileName);
