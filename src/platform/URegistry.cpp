/*
 * Emulates registry keys and values on one INI file, whose path RegistryFileName works out again
 * on each call. Every value is stored through Encode, which quotes it and escapes backslashes and
 * line breaks, and is read back through Decode. TMruList uses the same file: it keeps its list
 * under one section as the values "0", "1", ..., and Save rewrites that section whole.
 */
#include "platform/URegistry.h"

#include "platform/UFolders.h"
#include "platform/UIniFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

std::string RegistryFileName() {
    const char* v = std::getenv("BRINDLEMOOR_REGISTRY");
    // A variable that is set but empty counts as unset.
    if (v && *v) return v;
    try {
        return AppDataFolder("Harnwell") + "registry.ini";
    } catch (...) {
        return "";
    }
}

namespace {
// Registry values may hold anything; keep them on one line and byte-exact.
std::string Encode(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out + "\"";
}

std::string Decode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char n = s[++i];
            out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

// 1 << 20 = 1048576, passed to every TIniFile that reads or writes encoded values.
constexpr size_t RegValueMax = 1 << 20;
}  // namespace

std::string ReadRegText(const std::string& key, const std::string& valueName) {
    const std::string file = RegistryFileName();
    if (file.empty()) return "";
    try {
        TIniFile ini(file, RegValueMax);
        if (!ini.ValueExists(key, valueName)) {
            ini.WriteString(key, valueName, Encode(""));
            return "";
        }
        return Decode(ini.ReadString(key, valueName, ""));
    } catch (...) {
        return "";
    }
}

void WriteRegText(const std::string& key, const std::string& valueName, const std::string& text) {
    const std::string file = RegistryFileName();
    if (file.empty()) return;
    try {
        TIniFile(file, RegValueMax).WriteString(key, valueName, Encode(text));
    } catch (...) {
    }
}

bool RegValueExists(const std::string& key, const std::string& valueName) {
    const std::string file = RegistryFileName();
    return !file.empty() && TIniFile(file).ValueExists(key, valueName);
}

std::vector<std::string> RegValueNames(const std::string& key) {
    const std::string file = RegistryFileName();
    return file.empty() ? std::vector<std::string>{} : TIniFile(file).ReadSection(key);
}

void DeleteRegValue(const std::string& key, const std::string& valueName) {
    const std::string file = RegistryFileName();
    if (file.empty()) return;
    try {
        TIniFile(file).DeleteKey(key, valueName);
    } catch (...) {
    }
}

std::vector<std::string> RegSubKeyNames(const std::string& key) {
    std::vector<std::string> names;
    const std::string file = RegistryFileName();
    if (file.empty()) return names;
    auto lower = [](std::string t) {
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
        return t;
    };
    // Matching uses the lowered prefix, so it ignores case. For key "Software\X", the sections
    // "software\x\A" and "Software\X\A\B" give only "A". A section equal to the key itself fails
    // the size test and is skipped.
    const std::string prefix = lower(key) + "\\";
    try {
        for (const std::string& section : TIniFile(file).ReadSections()) {
            if (section.size() <= prefix.size() || lower(section.substr(0, prefix.size())) != prefix) continue;
            const std::string rest = section.substr(prefix.size());
            if (rest.find('\\') == std::string::npos) names.push_back(rest);
        }
    } catch (...) {
    }
    return names;
}

void DeleteRegKey(const std::string& key) {
    const std::string file = RegistryFileName();
    if (file.empty()) return;
    try {
        TIniFile(file).EraseSection(key);
    } catch (...) {
    }
}

std::vector<std::string> TMruList::Items() const {
    std::vector<std::string> items;
    const std::string file = RegistryFileName();
    if (file.empty()) return items;
    TIniFile ini(file, RegValueMax);
    for (size_t i = 0; i < MaxItems; ++i) {
        const std::string name = std::to_string(i);
        // Reading stops at the first missing index, so a gap hides every later entry; empty values
        // are skipped.
        if (!ini.ValueExists(FKey, name)) break;
        const std::string v = Decode(ini.ReadString(FKey, name, ""));
        if (!v.empty()) items.push_back(v);
    }
    return items;
}

void TMruList::Save(const std::vector<std::string>& items) {
    const std::string file = RegistryFileName();
    if (file.empty()) return;
    try {
        TIniFile ini(file, RegValueMax);
        // The section is erased first, so entries past the new count, left by an older and longer
        // list, don't survive.
        ini.EraseSection(FKey);
        for (size_t i = 0; i < items.size() && i < MaxItems; ++i)
            ini.WriteString(FKey, std::to_string(i), Encode(items[i]));
    } catch (...) {
    }
}

void TMruList::Add(const std::string& item) {
    if (item.empty()) return;
    std::vector<std::string> items = Items();
    // Removes every exact copy before inserting at the front: [a,b,c] plus "c" gives [c,a,b]. An
    // eleventh distinct item drops the oldest.
    std::erase(items, item);
    items.insert(items.begin(), item);
    if (items.size() > MaxItems) items.resize(MaxItems);
    Save(items);
}

void TMruList::Remove(const std::string& item) {
    std::vector<std::string> items = Items();
    std::erase(items, item);
    Save(items);
}

void TMruList::Clear() { Save({}); }
