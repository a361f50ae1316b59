/*
 * Loads and saves an entry's logon settings (the save-password flag and the password) in the
 * registry or an INI section, with helpers for typed registry values, "name=value" parameters and
 * entry names. An entry's registry key is the option's key plus the encoded entry name. Every save
 * marks the password as encrypted and stores it encrypted or empty. A load decrypts only when the
 * flag is set and the stored text is not empty, so an entry saved without the flag loads its plain
 * text.
 */
#include "db/ULogonOption.h"

#include "core/UMyIniFile.h"
#include "db/UCryptUtil.h"
#include "db/UDBUtils.h"
#include "platform/UIniFile.h"
#include "platform/URegistry.h"

#include <filesystem>

namespace {

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    // The search resumes past the inserted text, so a replacement that contains `from` is not
    // replaced again.
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
}

}  // namespace

// Any nonzero integer reads as true; a missing or unparsable value gives def.
bool RegReadBool(const std::string& key, const std::string& name, bool def) { return RegReadInt(key, name, def) != 0; }

long long RegReadInt(const std::string& key, const std::string& name, long long def) {
    if (!RegValueExists(key, name)) return def;
    long long v = 0;
    // The text is trimmed before parsing: " 12 " gives 12, "x" gives def.
    return ParseIniInteger(TrimText(ReadRegText(key, name)), v) ? v : def;
}

std::string RegReadString(const std::string& key, const std::string& name, const std::string& def) {
    return RegValueExists(key, name) ? ReadRegText(key, name) : def;
}

void RegWriteBool(const std::string& key, const std::string& name, bool value) {
    WriteRegText(key, name, value ? "1" : "0");
}

void RegWriteInt(const std::string& key, const std::string& name, long long value) {
    WriteRegText(key, name, std::to_string(value));
}

std::string ParamValue(const std::vector<std::string>& params, const std::string& name) {
    const std::string lname = LowerText(name);
    for (const std::string& p : params) {
        const size_t eq = p.find('=');
        if (eq == std::string::npos) continue;
        // Names compare trimmed and case-insensitively, and the first match wins: " Host = srv "
        // under "host" gives "srv"; no match gives "".
        if (LowerText(TrimText(p.substr(0, eq))) == lname) return TrimText(p.substr(eq + 1));
    }
    return "";
}

std::string AbsoluteFileName(const std::string& fileName) {
    std::error_code ec;
    const auto abs = std::filesystem::absolute(fileName, ec);
    // If the path cannot be made absolute, the name is returned as given.
    return ec ? fileName : abs.string();
}

std::string TLogonOption::EncodeEntryName(const std::string& name) {
    std::string s = name;
    // A backslash would start a nested key, so "a\b" becomes the single subkey "a//b".
    ReplaceAll(s, "\\", "//");
    return s;
}

std::string TLogonOption::DecodeEntryName(const std::string& name) {
    std::string s = name;
    ReplaceAll(s, "//", "\\");
    ReplaceAll(s, "_$slash$_", "\\");
    return s;
}

std::string TLogonOption::GetEntryKey(const std::string& entryName) const {
    return GetRegistryKey() + "\\" + EncodeEntryName(entryName);
}

void TLogonOption::GetRecentDatabases(std::vector<std::string>& list) const {
    list.clear();
    // "LastTime" (any case) is skipped because it is not an entry.
    for (const std::string& sub : RegSubKeyNames(GetRegistryKey()))
        if (LowerText(sub) != "lasttime") list.push_back(DecodeEntryName(sub));
}

std::string TLogonOption::GetLastServer(const std::string& side) const {
    return RegReadString(GetRegistryKey(), "Last" + side + "Server", "");
}

void TLogonOption::SetLastServer(const std::string& entryName, const std::string& side) {
    WriteRegText(GetRegistryKey(), "Last" + side + "Server", entryName);
}

void TLogonOption::LoadFromRegistry(const std::string& entryName) {
    const std::string key = GetEntryKey(entryName);
    SavePassword = RegReadBool(key, "Save Password", false);
    PasswordEncrypted = RegReadBool(key, "PasswordEncrypted", false);
    const std::string stored = RegReadString(key, "Password", "");
    Password = PasswordEncrypted && !stored.empty() ? DecryptPassword(stored) : stored;
}

void TLogonOption::SaveToRegistry(const std::string& entryName) {
    const std::string key = GetEntryKey(entryName);
    RegWriteBool(key, "Save Password", SavePassword);
    RegWriteBool(key, "PasswordEncrypted", true);
    // The password is kept only when SavePassword is set; otherwise an empty value replaces any
    // stored one.
    WriteRegText(key, "Password", SavePassword && !Password.empty() ? EncryptPassword(Password) : "");
}

void TLogonOption::LoadFromIniFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(AbsoluteFileName(fileName));
    SavePassword = ini.ReadBool(section, "SavePassword", false);
    PasswordEncrypted = ini.ReadBool(section, "PasswordEncrypted", false);
    const std::string stored = ini.ReadString(section, "Password", "");
    Password = PasswordEncrypted && !stored.empty() ? DecryptPassword(stored) : stored;
}

void TLogonOption::SaveToIniFile(const std::string& fileName, const std::string& section) {
    TIniFile ini(fileName);
    ini.WriteBool(section, "SavePassword", SavePassword);
    ini.WriteBool(section, "PasswordEncrypted", true);
    // Unlike the registry form, this writes the encrypted password whenever it is not empty,
    // whatever SavePassword says.
    ini.WriteString(section, "Password", Password.empty() ? "" : EncryptPassword(Password));
}
