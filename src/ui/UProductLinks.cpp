/*
 * Reads the three link texts from the [Links] section of an INI file. A path that is empty or does
 * not exist gives three empty strings. The overload with no argument reads the import settings'
 * config file.
 */
#include "ui/UProductLinks.h"

#include "core/UDBImportSettings.h"
#include "platform/UFolders.h"
#include "platform/UIniFile.h"

TProductLinks TProductLinks::Load(const std::string& configFile) {
    TProductLinks links;
    if (configFile.empty() || !FileExists(configFile)) return links;
    TIniFile ini(configFile);
    links.Homepage = ini.ReadString("Links", "Homepage", "");
    links.SupportEmail = ini.ReadString("Links", "SupportEmail", "");
    links.UpdateUrl = ini.ReadString("Links", "UpdateUrl", "");
    return links;
}

TProductLinks TProductLinks::Load() { return Load(TDBImportSettings::ConfigFileName()); }
