// The per-item outcome report of a session of several items, fed by the
// session executor: item name, outcome, row count and destination of each
// item, the item count at the start and the total rows at the end.
#pragma once

#include <cstdint>
#include <string>

class TBatchOutputer {
public:
    virtual ~TBatchOutputer() = default;
    virtual void SetItemName(const std::string& name) = 0;
    virtual void SetStatus(const std::string& outcome) = 0;
    virtual void SetCount(int64_t rows) = 0;
    virtual void SetDest(const std::string& name) = 0;
    virtual void Start() = 0;
    virtual void SetItemCount(int64_t count) = 0;
    virtual void Finish(int64_t totalRows) = 0;
    virtual void Message(const std::string& text) = 0;
};
