#include "dal/UDAProvider.h"

#include "platform/UText.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {
std::map<std::string, TDAProviderFactory>& Providers() {
    static std::map<std::string, TDAProviderFactory> providers;
    return providers;
}
}  // namespace

void RegisterDAProvider(const std::string& name, TDAProviderFactory factory) {
    Providers()[LowerText(name)] = std::move(factory);
}

bool IsDAProviderRegistered(const std::string& name) { return Providers().count(LowerText(name)) > 0; }

std::unique_ptr<TDAConnectionImpl> CreateDAConnection(const std::string& name) {
    auto it = Providers().find(LowerText(name));
    if (it == Providers().end()) throw std::runtime_error("Provider \"" + name + "\" is not registered");
    return it->second();
}

void TDAStatement::ExecuteArray(const std::vector<TDAParam>& params, const std::vector<std::vector<TDAValue>>& rows,
                                TDAArrayResult& result) {
    result = TDAArrayResult();
    std::vector<TDAParam> one = params;
    for (size_t i = 0; i < rows.size(); ++i) {
        for (size_t j = 0; j < one.size(); ++j) one[j].Value = j < rows[i].size() ? rows[i][j] : TDAValue::Null();
        int64_t affected = 0;
        try {
            Execute(one, 1, affected);
        } catch (const std::exception& e) {
            result.RowCounts.push_back(0);
            result.Errors.push_back({static_cast<int64_t>(i), 0, e.what()});
            continue;
        }
        result.RowCounts.push_back(affected);
        result.RowsAffected += affected;
    }
}

void TDAStatement::ExecuteArrayUntilError(const std::vector<TDAParam>& params,
                                          const std::vector<std::vector<TDAValue>>& rows, TDAArrayResult& result) {
    result = TDAArrayResult();
    std::vector<TDAParam> one = params;
    for (size_t i = 0; i < rows.size(); ++i) {
        for (size_t j = 0; j < one.size(); ++j) one[j].Value = j < rows[i].size() ? rows[i][j] : TDAValue::Null();
        int64_t affected = 0;
        try {
            Execute(one, 1, affected);
        } catch (const std::exception& e) {
            result.Errors.push_back({static_cast<int64_t>(i), 0, e.what()});
            return;
        }
        result.RowCounts.push_back(affected);
        result.RowsAffected += affected;
    }
}
