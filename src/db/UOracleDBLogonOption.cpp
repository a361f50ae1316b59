/*
 * Keeps the settings of an Oracle connection and moves them to and from the registry, INI files,
 * command-line parameters and a TUniConnection. The fixed fields are handled one by one. The
 * optional ones go through the OptionalSettings table of member pointers and are written only when
 * non-empty. ParseServer splits a server text into Protocol, Server, Port and Database, and
 * ComposeServer builds it back. This lets "h:1521:ORCL" or "h:1521/svc" survive a trip through
 * parameters.
 */
#include "db/UOracleDBLogonOption.h"

#include "core/UMyIniFile.h"
#include "dal/UUniConnection.h"
#include "db/UDBUtils.h"
#include "platform/UIniFile.h"
#include "platform/URegistry.h"

#include <algorithm>
#include <utility>

namespace {

// The optional settings: INI/registry key, parameter name, field.
struct TOptionalSetting {
    // Used both as the registry or INI value name and as the SpecificOptions name on the
    // connection.
    const char* Key;
    const char* Param;
    std::string TOracleDBLogonOption::*Field;
};

// Every load, save, parameter and connection path loops over this table, so an entry added here
// travels through all of them.
const TOptionalSetting OptionalSettings[] = {
    {"ConnectTimeout", "oracle_connect_timeout", &TOracleDBLogonOption::ConnectTimeout},
    {"CallTimeout", "oracle_call_timeout", &TOracleDBLogonOption::CallTimeout},
    {"SSLCAFile", "oracle_ssl_ca", &TOracleDBLogonOption::SSLCAFile},
    {"SSLCertFile", "oracle_ssl_cert", &TOracleDBLogonOption::SSLCertFile},
    {"SSLKeyFile", "oracle_ssl_key", &TOracleDBLogonOption::SSLKeyFile},
    {"SSLServerCertDN", "oracle_ssl_server_dn", &TOracleDBLogonOption::SSLServerCertDN},
};

}  // namespace

bool TOracleDBLogonOption::Validate() {
    ErrorText.clear();
    // Only the first missing field is reported, checked in the order Username, Password, Database.
    if (Username.empty()) ErrorText = "Please enter Username.";
    else if (Password.empty()) ErrorText = "Please enter Password.";
    else if (Database.empty()) ErrorText = "Please enter Database.";
    return ErrorText.empty();
}

void TOracleDBLogonOption::LoadFromRegistry(const std::string& entryName) {
    TDBLogonOption::LoadFromRegistry(entryName);
    const std::string key = GetEntryKey(entryName);
    Username = RegReadString(key, "Username", "");
    Protocol = RegReadString(key, "Protocol", "");
    Server = RegReadString(key, "Server", "");
    Port = RegReadString(key, "Port", "");
    Database = RegReadString(key, "Database", "");
    Mode = RegReadString(key, "Mode", "");
    // Missing values read as "", so a stored entry without optional settings clears them.
    for (const auto& o : OptionalSettings) this->*o.Field = RegReadString(key, o.Key, "");
}

void TOracleDBLogonOption::SaveToRegistry(const std::string& entryName) {
    TDBLogonOption::SaveToRegistry(entryName);
    const std::string key = GetEntryKey(entryName);
    WriteRegText(key, "Username", Username);
    WriteRegText(key, "Protocol", Protocol);
    WriteRegText(key, "Server", Server);
    WriteRegText(key, "Port", Port);
    WriteRegText(key, "Database", Database);
    WriteRegText(key, "Mode", Mode);
    for (const auto& o : OptionalSettings)
        if (!(this->*o.Field).empty()) WriteRegText(key, o.Key, this->*o.Field);
}

void TOracleDBLogonOption::LoadFromIniFile(const std::string& fileName, const std::string& section) {
    TDBLogonOption::LoadFromIniFile(fileName, section);
    TMyIniFile ini(AbsoluteFileName(fileName));
    Username = ini.ReadString(section, "Username", "");
    Protocol = ini.ReadString(section, "Protocol", "");
    Server = ini.ReadString(section, "Server", "");
    // Unlike the registry path, a missing Port in an INI section falls back to 1521.
    Port = ini.ReadString(section, "Port", "1521");
    Database = ini.ReadString(section, "Database", "");
    Mode = ini.ReadString(section, "Mode", "");
    for (const auto& o : OptionalSettings) this->*o.Field = ini.ReadString(section, o.Key, "");
}

void TOracleDBLogonOption::SaveToIniFile(const std::string& fileName, const std::string& section) {
    TDBLogonOption::SaveToIniFile(fileName, section);
    TIniFile ini(fileName);
    ini.WriteString(section, "Username", Username);
    ini.WriteString(section, "Protocol", Protocol);
    ini.WriteString(section, "Server", Server);
    ini.WriteString(section, "Port", Port);
    ini.WriteString(section, "Database", Database);
    ini.WriteString(section, "Mode", Mode);
    for (const auto& o : OptionalSettings)
        if (!(this->*o.Field).empty()) ini.WriteString(section, o.Key, this->*o.Field);
}

void TOracleDBLogonOption::LoadFromParams(const std::vector<std::string>& params) {
    // The prefixed name wins when its value is non-empty. Lowering applies only to a value taken
    // from the prefixed name: oracle_mode=SYSDBA becomes sysdba, while mode=SYSDBA stays as
    // written.
    auto either = [&](const char* prefixed, const char* fallback, bool lowerPrefixed) {
        std::string v = ParamValue(params, prefixed);
        if (!v.empty()) return lowerPrefixed ? LowerText(v) : v;
        return ParamValue(params, fallback);
    };
    Username = either("oracle_username", "username", false);
    Password = either("oracle_password", "password", false);
    // The database parameter is a whole server text, so ParseServer also sets Protocol, Server and
    // Port from it.
    ParseServer(either("oracle_database", "database", false));
    Mode = either("oracle_mode", "mode", true);
    UseUnicode = either("oracle_unicode", "unicode", true);
    if (UseUnicode.empty()) UseUnicode = "False";
    // Optional settings have no unprefixed fallback. An absent one becomes "".
    for (const auto& o : OptionalSettings) this->*o.Field = ParamValue(params, o.Param);
}

std::string TOracleDBLogonOption::GetParamsText() const {
    // Every value is wrapped in double quotes. The password goes out in clear, and the database is
    // rebuilt by ComposeServer.
    return " oracle_username=\"" + Username + "\"" + " oracle_password=\"" + Password + "\"" + " oracle_database=\"" +
           ComposeServer() + "\"" + " oracle_mode=\"" + Mode + "\"" + " oracle_unicode=\"" + UseUnicode + "\"" +
           OptionalParamsText();
}

std::string TOracleDBLogonOption::OptionalParamsText() const {
    std::string text;
    for (const auto& o : OptionalSettings)
        if (!(this->*o.Field).empty()) text += std::string(" ") + o.Param + "=\"" + this->*o.Field + "\"";
    return text;
}

void TOracleDBLogonOption::ParseServer(const std::string& text) {
    Server.clear();
    Port.clear();
    Database.clear();
    // With no colon the whole text is a TNS alias, and Server and Port stay cleared.
    if (text.find(':') == std::string::npos) {
        Protocol = OCIConnect;
        Database = text;
        return;
    }
    Protocol = TCPConnect;
    // host:port/service keeps "/service" as its database.
    if (const size_t colon = text.find(':'), slash = text.find('/', colon);
        slash != std::string::npos && text.find(':', colon + 1) > slash) {
        Server = text.substr(0, colon);
        Port = text.substr(colon + 1, slash - colon - 1);
        Database = text.substr(slash);
        return;
    }
    // Splits on every colon: "h:1521:ORCL" gives h, 1521 and ORCL. "h:1521" leaves Database empty,
    // and parts past the third are ignored.
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t p = text.find(':', start);
        parts.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    if (parts.size() > 0) Server = parts[0];
    if (parts.size() > 1) Port = parts[1];
    if (parts.size() > 2) Database = parts[2];
}

std::string TOracleDBLogonOption::ComposeServer() const {
    if (Protocol == OCIConnect) return Database;
    // A Database starting with "/" is the service form, so no colon goes before it.
    if (!Database.empty() && Database.front() == '/') return Server + ":" + Port + Database;
    return Server + ":" + Port + ":" + Database;
}

void TOracleDBLogonOption::WriteConnection(TUniConnection& c) const {
    c.Username = Username;
    c.Password = Password;
    // A Database holding two or more colons is already a full server text and is used as it is.
    // Otherwise it is composed, e.g. Server h, Port 1521 and Database ORCL give "h:1521:ORCL".
    c.Server = std::count(Database.begin(), Database.end(), ':') >= 2 ? Database : ComposeServer();
    const bool serviceForm = Protocol == TCPConnect && !Database.empty() && Database.front() == '/';
    // "h:1521:ORCL" has two colons, but "h:1521/svc" has only one, so the service form needs its
    // own test to get Direct=True.
    if (std::count(c.Server.begin(), c.Server.end(), ':') > 1 || serviceForm) c.SpecificOptions["Direct"] = "True";
    c.SpecificOptions["UseUnicode"] = UseUnicode;
    // CharLength is 1 only when UseUnicode reads "true" in any case, else 0.
    c.SpecificOptions["CharLength"] = LowerText(UseUnicode) == "true" ? "1" : "0";
    const std::string mode = LowerText(Mode);
    // Any mode other than sysdba or sysoper maps to cmNormal.
    c.SpecificOptions["ConnectMode"] = mode == "sysdba" ? "cmSysDBA" : mode == "sysoper" ? "cmSysOper" : "cmNormal";
    for (const auto& o : OptionalSettings)
        if (!(this->*o.Field).empty()) c.SpecificOptions[o.Key] = this->*o.Field;
}

void TOracleDBLogonOption::ReadConnection(const TUniConnection& c) {
    Username = c.Username;
    Password = c.Password;
    ParseServer(c.Server);
    const std::string mode = c.SpecificOption("ConnectMode");
    // An unknown ConnectMode reads back as "normal", the inverse of the mapping in
    // WriteConnection.
    Mode = mode == "cmSysDBA" ? "sysdba" : mode == "cmSysOper" ? "sysoper" : "normal";
    UseUnicode = c.SpecificOption("UseUnicode");
    for (const auto& o : OptionalSettings) this->*o.Field = c.SpecificOption(o.Key);
}
