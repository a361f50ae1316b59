/*
 * Loads the import settings from config.ini in the application-data folder into a single instance.
 * Every field is reset to its default before reading, so a missing file or a reload yields the
 * defaults.
 */
#include "core/UDBImportSettings.h"

#include "platform/UCodePages.h"
#include "platform/UFolders.h"
#include "platform/UIniFile.h"

TDBImportSettings& TDBImportSettings::Instance() {
    static TDBImportSettings settings;
    return settings;
}

std::string TDBImportSettings::ConfigFileName() {
    try {
        return AppDataFolder("Brindlemoor") + "config.ini";
    } catch (...) {
        return "";
    }
}

void TDBImportSettings::Load() { Load(ConfigFileName()); }

void TDBImportSettings::Load(const std::string& configFile) {
    DefaultFieldType.clear();
    ReadBuffer = 50;
    PassPhrase = DefaultPassPhrase;
    DefaultCodePage = 0;
    // The table code page is reset along with the fields, so a missing file also clears any
    // earlier value.
    SetDefaultTableCodePage(0);
    if (configFile.empty() || !FileExists(configFile)) return;
    TIniFile ini(configFile);
    PassPhrase = ini.ReadString("Logon", "PassPhrase", DefaultPassPhrase);
    // An empty pass phrase in the file falls back to the default one.
    if (PassPhrase.empty()) PassPhrase = DefaultPassPhrase;
    DefaultFieldType = ini.ReadString("DBImport", "DefaultFieldType", "");
    long long rb = ini.ReadInteger("DBRead", "ReadBuffer", 50);
    // A DBRead value of exactly 50, whether written or defaulted, defers to Unload. For example,
    // with DBRead absent and Unload=200, the result is 200.
    if (rb == 50) rb = ini.ReadInteger("Unload", "ReadBuffer", 50);
    const long long cp = ini.ReadInteger("DBF", "DefaultCodePage", 0);
    // Only values from 1 to 99999 are kept. For example, 0, -5 and 100000 all become 0.
    DefaultCodePage = cp > 0 && cp < 100000 ? static_cast<int>(cp) : 0;
    SetDefaultTableCodePage(DefaultCodePage);
    // This only keeps the value within int range. Values that are zero, negative or too large are
    // replaced later by NormalizeFetchSize.
    ReadBuffer = (rb < -2147483647LL || rb > 2147483647LL) ? 50 : static_cast<int>(rb);
}
