#include "platform/UFolders.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

std::string WithSlash(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

std::string Home() { return EnvOr("HOME", "/tmp"); }
}  // namespace

std::string RoamingAppDataFolder() {
    std::string dir = WithSlash(EnvOr("XDG_CONFIG_HOME", Home() + "/.config"));
    ForceDirectories(dir);
    return dir;
}

std::string DocumentsFolder() { return WithSlash(EnvOr("XDG_DOCUMENTS_DIR", Home())); }

bool ForceDirectories(const std::string& folder) {
    std::error_code ec;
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
    return fs::is_regular_file(fileName, ec);
}

bool DirectoryExists(const std::string& folder) {
    std::error_code ec;
    return fs::is_directory(folder, ec);
}
