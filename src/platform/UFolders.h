// The user's folders on this platform. The roaming application-data folder is
// $XDG_CONFIG_HOME (else ~/.config); the documents folder is
// $XDG_DOCUMENTS_DIR, else the one that user-dirs.dirs in that folder names,
// else the home folder. Tests point these variables at
// temporary folders so that the real home is never touched. Folder names
// returned here end with a path separator.
#pragma once

#include <string>

std::string RoamingAppDataFolder();
std::string DocumentsFolder();
// The folder `name` under the roaming application-data folder, created when
// missing; raises "Cannot create \"" + folder + "\"" when that fails.
std::string AppDataFolder(const std::string& name);
// Creates a folder and its parents; false when that fails.
bool ForceDirectories(const std::string& folder);
bool FileExists(const std::string& fileName);
bool DirectoryExists(const std::string& folder);
