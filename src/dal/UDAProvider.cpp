#include "dal/UDAProvider.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::map<std::string, TDAProviderFactory>& Providers() {
    static std::map<std::string, TDAProviderFactory> providers;
    return providers;
}
}  // namespace

void RegisterDAProvider(const std::string& name, TDAProviderFactory factory) {
    Providers()[Lower(name)] = std::move(factory);
}

bool IsDAProviderRegistered(const std::string& name) { return Providers().count(Lower(name)) > 0; }

std::unique_ptr<TDAConnectionImpl> CreateDAConnection(const std::string& name) {
    auto it = Providers().find(Lower(name));
    if (it == Providers().end()) throw std::runtime_error("Provider \"" + name + "\" is not registered");
    return it->second();
}
