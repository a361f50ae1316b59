// Statement cache of a session (see UOraStatementCache.h).
#include "oracle/UOraStatementCache.h"

namespace ora {

// Linear search on the exact text; a hit is removed, so afterwards the cursor belongs to the
// caller alone.
std::optional<TOraCachedCursor> TOraStatementCache::Take(const std::string& sql) {
    for (auto it = FEntries.begin(); it != FEntries.end(); ++it)
        if (it->first == sql) {
            TOraCachedCursor c = std::move(it->second);
            FEntries.erase(it);
            return c;
        }
    return std::nullopt;
}

// An older cursor of the same text and each entry beyond the capacity come back for closing; with
// capacity 0 the given cursor itself does, so nothing is kept.
std::vector<uint32_t> TOraStatementCache::Put(const std::string& sql, TOraCachedCursor cursor) {
    std::vector<uint32_t> toClose;
    if (std::optional<TOraCachedCursor> older = Take(sql)) toClose.push_back(older->CursorId);
    if (FCapacity == 0) {
        toClose.push_back(cursor.CursorId);
        return toClose;
    }
    FEntries.emplace_front(sql, std::move(cursor));
    while (FEntries.size() > FCapacity) {
        toClose.push_back(FEntries.back().second.CursorId);
        FEntries.pop_back();
    }
    return toClose;
}

}  // namespace ora
