// The cursors a session keeps for statement texts it has run, so that a
// statement made again with the same text reuses the server's parsed cursor
// (as the drivers' statement caches do): the cursor id, what the cursor was
// told (columns, defines, bind metadata), in least-recently-used order.
// Invariants: a cursor is held by one statement or by the cache, never both;
// what no longer fits is handed back to be closed.
#pragma once

#include "oracle/UOraDataMessage.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace ora {

// Bind metadata the server holds for a cursor.
struct TOraBoundShape {
    uint8_t OraType, CsForm;
    uint32_t BufferSize;
    bool IsLong;
    bool operator==(const TOraBoundShape&) const = default;
};

struct TOraCachedCursor {
    uint32_t CursorId = 0;
    std::vector<TColumnInfo> Columns;
    std::vector<TColumnInfo> FetchColumns;
    bool LobsDefined = false;
    bool LobsAsLocators = false;
    std::vector<TOraBoundShape> Bound;
    size_t BoundRows = 0;
    bool CanReexecute = false;
};

constexpr size_t DefaultStatementCacheSize = 20;

class TOraStatementCache {
public:
    explicit TOraStatementCache(size_t capacity = DefaultStatementCacheSize) : FCapacity(capacity) {}

    // The cursor kept for the text, taken out of the cache.
    std::optional<TOraCachedCursor> Take(const std::string& sql);
    // Keeps a cursor; returns the cursor ids to close (an older cursor of
    // the same text, the least recently used beyond the capacity).
    std::vector<uint32_t> Put(const std::string& sql, TOraCachedCursor cursor);
    // Forgets everything (the session ended: its cursors are gone).
    void Clear() { FEntries.clear(); }
    size_t Size() const { return FEntries.size(); }

private:
    size_t FCapacity;
    std::list<std::pair<std::string, TOraCachedCursor>> FEntries;  // most recent first
};

}  // namespace ora
