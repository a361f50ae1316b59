// An ordered list of name=value pairs whose names compare case-insensitively,
// as name-value string lists behave: lookups give "" for absent names.
#pragma once

#include <string>
#include <utility>
#include <vector>

class TNameValueList {
public:
    // Sets the value of the first pair with this name, or appends a pair.
    void Add(const std::string& name, const std::string& value);
    // As Add, except that an empty value removes the pair.
    void SetValue(const std::string& name, const std::string& value);
    std::string Value(const std::string& name) const;
    bool Has(const std::string& name) const;
    bool Contains(const std::string& name) const { return Has(name); }
    void Clear() { FItems.clear(); }
    size_t Count() const { return FItems.size(); }
    bool Empty() const { return FItems.empty(); }
    const std::string& Name(size_t i) const { return FItems.at(i).first; }
    const std::string& ValueAt(size_t i) const { return FItems.at(i).second; }
    const std::vector<std::pair<std::string, std::string>>& Items() const { return FItems; }
    // "name=value" lines.
    std::vector<std::string> Lines() const;

private:
    std::vector<std::pair<std::string, std::string>>::iterator Find(const std::string& name);
    std::vector<std::pair<std::string, std::string>> FItems;
};
