/*
 * Finds the user's folders from environment variables with fixed fallbacks, treating an empty
 * variable as unset. RoamingAppDataFolder and AppDataFolder create their folder as they go;
 * DocumentsFolder only looks it up.
 */
#include "platform/UFolders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

std::string WithSlash(std::string s) {
    // An empty string becomes "/".
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

// Without HOME, every fallback path is built under /tmp.
std::string Home() { return EnvOr("HOME", "/tmp"); }
}  // namespace

std::string RoamingAppDataFolder() {
    std::string dir = WithSlash(EnvOr("XDG_CONFIG_HOME", Home() + "/.config"));
    ForceDirectories(dir);
    return dir;
}

namespace {

// XDG_DOCUMENTS_DIR of the user-dirs.dirs file that xdg-user-dirs keeps:
// a line XDG_DOCUMENTS_DIR="$HOME/Documents" (or an absolute path).
std::string UserDirsDocuments() {
    // A missing or unreadable file yields no lines, so the result is empty.
    std::ifstream in(WithSlash(EnvOr("XDG_CONFIG_HOME", Home() + "/.config")) + "user-dirs.dirs");
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, key.size(), key) != 0) continue;
        const size_t close = line.find('"', key.size());
        if (close == std::string::npos) return {};
        std::string value = line.substr(key.size(), close - key.size());
        // Only a leading "$HOME" is expanded. Any other value must start with "/" or it is
        // dropped.
        if (value.compare(0, 5, "$HOME") == 0) value = Home() + value.substr(5);
        // Only the first XDG_DOCUMENTS_DIR line counts. An empty or relative value gives empty,
        // and DocumentsFolder then falls back to the home folder.
        return !value.empty() && value[0] == '/' ? value : std::string();
    }
    return {};
}

}  // namespace

std::string DocumentsFolder() {
    // Used as given, with no check that it is absolute or exists.
    if (const char* v = std::getenv("XDG_DOCUMENTS_DIR"); v && *v) return WithSlash(v);
    const std::string dir = UserDirsDocuments();
    return WithSlash(dir.empty() ? Home() : dir);
}

bool ForceDirectories(const std::string& folder) {
    std::error_code ec;
    // Errors go into ec instead of being thrown. Success is judged by whether a directory stands
    // there afterwards, so an existing folder gives true.
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

std::string AppDataFolder(const std::string& name) {
    const std::string folder = RoamingAppDataFolder() + name;
    if (!ForceDirectories(folder)) throw std::runtime_error("Cannot create \"" + folder + "\"");
    return WithSlash(folder);
}

bool FileExists(const std::string& fileName) {
    std::error_code ec;
    // Errors give false; so does any path that is not a regular file, such as a folder.
    return fs::is_regular_file(fileName, ec);
}

bool DirectoryExists(const std::string& folder) {
    std::error_code ec;
    return fs::is_directory(folder, ec);
}
