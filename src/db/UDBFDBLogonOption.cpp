/*
 * Keeps the DBF connection settings and moves them between the registry, an INI section,
 * command-line parameters, a parameter text and a live connection. Each registry or INI load and
 * save calls the base class first, then handles the user name, folder, format, code page and index
 * file list. WriteConnection and ReadConnection map the format, code page, index files and
 * UseUnicode onto the connection's specific options. Validate checks the folder and code page
 * before they are used.
 */
#include "db/UDBFDBLogonOption.h"

#include "core/UMyIniFile.h"
#include "dal/UDBFConnection.h"
#include "dal/UUniConnection.h"
#include "db/UDBUtils.h"
#include "platform/UFolders.h"
#include "platform/UIniFile.h"
#include "platform/URegistry.h"

bool TDBFDBLogonOption::Validate() {
    ErrorText.clear();
    // Checks stop at the first failure: an empty path, then a missing folder, then a code page
    // that ParseDBFCodePageOption rejects; an empty code page is not parsed at all.
    if (Database.empty()) ErrorText = "Please choose DBF path.";
    else if (!DirectoryExists(Database)) ErrorText = "Path " + Database + " not exists.";
    else if (!CodePage.empty()) {
        try {
            ParseDBFCodePageOption(CodePage);
        } catch (const std::exception& e) {
            // The parser's message becomes the error text, so any std::exception it throws marks
            // the settings invalid.
            ErrorText = e.what();
        }
    }
    return ErrorText.empty();
}

void TDBFDBLogonOption::LoadFromRegistry(const std::string& entryName) {
    TDBLogonOption::LoadFromRegistry(entryName);
    const std::string key = GetEntryKey(entryName);
    Username = RegReadString(key, "Username", "");
    Database = RegReadString(key, "Database", "");
    // A missing format loads as empty here, while LoadFromIniFile falls back to dfdBaseVII.
    DBFFormat = RegReadString(key, "DBFFormat", "");
    CodePage = RegReadString(key, "CodePage", "");
    IndexFiles = RegReadString(key, "IndexFiles", "");
}

void TDBFDBLogonOption::SaveToRegistry(const std::string& entryName) {
    TDBLogonOption::SaveToRegistry(entryName);
    const std::string key = GetEntryKey(entryName);
    WriteRegText(key, "Username", Username);
    WriteRegText(key, "Database", Database);
    WriteRegText(key, "DBFFormat", DBFFormat);
    WriteRegText(key, "CodePage", CodePage);
    WriteRegText(key, "IndexFiles", IndexFiles);
}

void TDBFDBLogonOption::LoadFromIniFile(const std::string& fileName, const std::string& section) {
    TDBLogonOption::LoadFromIniFile(fileName, section);
    // The file name is made absolute for reading, while SaveToIniFile writes to the name as given.
    TMyIniFile ini(AbsoluteFileName(fileName));
    Username = ini.ReadString(section, "Username", "");
    Database = ini.ReadString(section, "Database", "");
    DBFFormat = ini.ReadString(section, "DBFFormat", "dfdBaseVII");
    CodePage = ini.ReadString(section, "CodePage", "");
    IndexFiles = ini.ReadString(section, "IndexFiles", "");
}

void TDBFDBLogonOption::SaveToIniFile(const std::string& fileName, const std::string& section) {
    TDBLogonOption::SaveToIniFile(fileName, section);
    TIniFile ini(fileName);
    ini.WriteString(section, "Username", Username);
    ini.WriteString(section, "Database", Database);
    ini.WriteString(section, "DBFFormat", DBFFormat);
    ini.WriteString(section, "CodePage", CodePage);
    // An empty index list is not written, so a value already in the section stays there.
    if (!IndexFiles.empty()) ini.WriteString(section, "IndexFiles", IndexFiles);
}

void TDBFDBLogonOption::LoadFromParams(const std::vector<std::string>& params) {
    // Only the dbf_ parameters are read, and the base class load is not called.
    Username = ParamValue(params, "dbf_username");
    Password = ParamValue(params, "dbf_password");
    Database = ParamValue(params, "dbf_database");
    DBFFormat = ParamValue(params, "dbf_format");
    CodePage = ParamValue(params, "dbf_codepage");
    IndexFiles = ParamValue(params, "dbf_indexfiles");
    // The value is lower-cased, e.g. "TRUE" gives "true"; an empty value becomes "False".
    UseUnicode = LowerText(ParamValue(params, "dbf_unicode"));
    if (UseUnicode.empty()) UseUnicode = "False";
}

std::string TDBFDBLogonOption::GetParamsText() const {
    // Text in the form LoadFromParams reads back; code page and index files appear only when set,
    // e.g. CodePage 1251 adds dbf_codepage="1251".
    return " dbf_username=\"" + Username + "\"" + " dbf_password=\"" + Password + "\"" + " dbf_database=\"" + Database +
           "\"" + " dbf_format=\"" + DBFFormat + "\"" +
           (CodePage.empty() ? std::string() : " dbf_codepage=\"" + CodePage + "\"") +
           (IndexFiles.empty() ? std::string() : " dbf_indexfiles=\"" + IndexFiles + "\"") + " dbf_unicode=\"" +
           UseUnicode + "\"";
}

std::string TDBFDBLogonOption::GetDescription() const {
    // For example ", DBFFormat: dfdBaseVII, CodePage: 1251" follows the base description when only
    // the code page is set.
    return TDBLogonOption::GetDescription() + ", DBFFormat: " + DBFFormat +
           (CodePage.empty() ? std::string() : ", CodePage: " + CodePage) +
           (IndexFiles.empty() ? std::string() : ", IndexFiles: " + IndexFiles);
}

void TDBFDBLogonOption::WriteConnection(TUniConnection& c) const {
    c.Database = Database;
    c.Username = Username;
    c.Password = Password;
    c.SpecificOptions["DBFFormat"] = DBFFormat;
    c.SpecificOptions["UseUnicode"] = UseUnicode;
    c.SpecificOptions["CodePage"] = CodePage;
    c.SpecificOptions["IndexFiles"] = IndexFiles;
    // Direct is always True; the other options carry the settings as they stand, empty ones
    // included.
    c.SpecificOptions["Direct"] = "True";
}

void TDBFDBLogonOption::ReadConnection(const TUniConnection& c) {
    Username = c.Username;
    Password = c.Password;
    Database = c.Database;
    // Reads back what WriteConnection stored; Direct is not read back.
    DBFFormat = c.SpecificOption("DBFFormat");
    UseUnicode = c.SpecificOption("UseUnicode");
    CodePage = c.SpecificOption("CodePage");
    IndexFiles = c.SpecificOption("IndexFiles");
}
