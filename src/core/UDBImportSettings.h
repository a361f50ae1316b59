// Settings of config.ini in the application-data folder, read once at
// program initialisation; the program never writes that file.
#pragma once

#include <string>

class TDBImportSettings {
public:
    static TDBImportSettings& Instance();
    // "DBImport"/"DefaultFieldType": the field type for fields without one.
    std::string DefaultFieldType;
    // Rows fetched per request by every reader: "DBRead"/"ReadBuffer", or
    // "Unload"/"ReadBuffer" when the former is exactly 50 or absent.
    int ReadBuffer = 50;
    // "Logon"/"PassPhrase": the pass phrase from which the key that scrambles
    // stored passwords is derived. Values stored under one pass phrase are
    // readable only under the same one.
    static constexpr const char* DefaultPassPhrase = "58213";
    std::string PassPhrase = DefaultPassPhrase;
    // "DBF"/"DefaultCodePage": the code page of DBF tables that declare none
    // (0: the one of the user's locale, see SystemAnsiCodePage).
    int DefaultCodePage = 0;

    static std::string ConfigFileName();
    void Load();
    void Load(const std::string& configFile);
};
