/*
 * Keeps name=value pairs in insertion order in one vector and finds names by a linear,
 * case-insensitive scan (strcasecmp), so "Host" and "HOST" address the same pair. Add and SetValue
 * share Find, which lets them update a pair in place and append only names not yet present; Value
 * and Has repeat the same scan on the const side.
 */
#include "platform/UNameValueList.h"

#include <strings.h>

std::vector<std::pair<std::string, std::string>>::iterator TNameValueList::Find(const std::string& name) {
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (strcasecmp(it->first.c_str(), name.c_str()) == 0) return it;
    return FItems.end();
}

void TNameValueList::Add(const std::string& name, const std::string& value) {
    auto it = Find(name);
    if (it != FItems.end()) it->second = value;
    else FItems.emplace_back(name, value);
}

void TNameValueList::SetValue(const std::string& name, const std::string& value) {
    auto it = Find(name);
    if (it == FItems.end()) {
        // An empty value for an absent name adds nothing, so SetValue never stores an empty pair,
        // although Add can.
        if (!value.empty()) FItems.emplace_back(name, value);
    } else if (value.empty()) {
        FItems.erase(it);
    } else {
        it->second = value;
    }
}

std::string TNameValueList::Value(const std::string& name) const {
    for (const auto& [n, v] : FItems)
        if (strcasecmp(n.c_str(), name.c_str()) == 0) return v;
    return "";
}

bool TNameValueList::Has(const std::string& name) const {
    for (const auto& item : FItems)
        if (strcasecmp(item.first.c_str(), name.c_str()) == 0) return true;
    return false;
}

std::vector<std::string> TNameValueList::Lines() const {
    std::vector<std::string> out;
    for (const auto& [n, v] : FItems) out.push_back(n + "=" + v);
    return out;
}
