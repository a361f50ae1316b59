// The per-user settings store that stands in for the current user's registry
// hive. Keys keep their registry paths ("Software\Harnwell\Brindlemoor\...");
// the store is one INI file, $BRINDLEMOOR_REGISTRY or else "registry.ini" in
// the folder Harnwell under the roaming application-data folder, with one
// section per key. Failures read as empty texts and make writes do nothing.
#pragma once

#include <string>
#include <vector>

std::string RegistryFileName();

// Returns the value; a missing value is created empty and read as "".
std::string ReadRegText(const std::string& key, const std::string& valueName);
void WriteRegText(const std::string& key, const std::string& valueName, const std::string& text);
bool RegValueExists(const std::string& key, const std::string& valueName);
std::vector<std::string> RegValueNames(const std::string& key);
void DeleteRegValue(const std::string& key, const std::string& valueName);
// Names of the direct subkeys of a key (keys that hold at least one value),
// in store order, each without the parent's path.
std::vector<std::string> RegSubKeyNames(const std::string& key);
void DeleteRegKey(const std::string& key);

// A most-recently-used list kept under one key, newest first, at most
// MaxItems entries (values "0" .. "9").
class TMruList {
public:
    static constexpr size_t MaxItems = 10;
    explicit TMruList(std::string key) : FKey(std::move(key)) {}
    std::vector<std::string> Items() const;
    // Moves or inserts the item at the top; file names compare exactly.
    void Add(const std::string& item);
    void Remove(const std::string& item);
    void Clear();
    const std::string& Key() const { return FKey; }

private:
    void Save(const std::vector<std::string>& items);
    std::string FKey;
};
