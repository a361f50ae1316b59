/*
 * Keeps a process-wide table of provider factories keyed by lowercased name and builds connections
 * from it. It also gives TDAStatement its default array execution, which runs the prepared
 * statement once per row through the provider's own Execute and gathers counts and errors into a
 * TDAArrayResult.
 */
#include "dal/UDAProvider.h"

#include "platform/UText.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {
// A function-local static is constructed on its first call, so registrations made while other
// files are statically initialised still find the map ready.
std::map<std::string, TDAProviderFactory>& Providers() {
    static std::map<std::string, TDAProviderFactory> providers;
    return providers;
}
}  // namespace

void RegisterDAProvider(const std::string& name, TDAProviderFactory factory) {
    // Names are lowercased, so "DBF" and "dbf" share one slot, and a second registration replaces
    // the first factory.
    Providers()[LowerText(name)] = std::move(factory);
}

bool IsDAProviderRegistered(const std::string& name) { return Providers().count(LowerText(name)) > 0; }

std::unique_ptr<TDAConnectionImpl> CreateDAConnection(const std::string& name) {
    auto it = Providers().find(LowerText(name));
    if (it == Providers().end()) throw std::runtime_error("Provider \"" + name + "\" is not registered");
    return it->second();
}

namespace {

// One execution per row; a failing row is recorded and, unless the rows go
// on, ends the array.
void ExecuteRowByRow(TDAStatement& st, const std::vector<TDAParam>& params,
                     const std::vector<std::vector<TDAValue>>& rows, TDAArrayResult& result, bool goOn) {
    result = TDAArrayResult();
    std::vector<TDAParam> one = params;
    for (size_t i = 0; i < rows.size(); ++i) {
        // A row shorter than params leaves the remaining parameters null; values past
        // params.size() are ignored.
        for (size_t j = 0; j < one.size(); ++j) one[j].Value = j < rows[i].size() ? rows[i][j] : TDAValue::Null();
        int64_t affected = 0;
        try {
            st.Execute(one, 1, affected);
        } catch (const std::exception& e) {
            result.Errors.push_back({static_cast<int64_t>(i), 0, e.what()});
            if (!goOn) return;
            // With goOn the failed row still takes a place in RowCounts, so RowCounts[i] stays the
            // count of rows[i].
            result.RowCounts.push_back(0);
            continue;
        }
        result.RowCounts.push_back(affected);
        result.RowsAffected += affected;
    }
}

}  // namespace

void TDAStatement::ExecuteArray(const std::vector<TDAParam>& params, const std::vector<std::vector<TDAValue>>& rows,
                                TDAArrayResult& result) {
    ExecuteRowByRow(*this, params, rows, result, true);
}

void TDAStatement::ExecuteArrayUntilError(const std::vector<TDAParam>& params,
                                          const std::vector<std::vector<TDAValue>>& rows, TDAArrayResult& result) {
    ExecuteRowByRow(*this, params, rows, result, false);
}
