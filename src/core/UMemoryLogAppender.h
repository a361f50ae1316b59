// Keeps timestamped lines in memory, bounded by MaxSize characters. Trimming
// is amortised: it runs on every 1001st append, so between trims the text may
// grow beyond MaxSize.
#pragma once

#include "core/ULogAppender.h"

#include <string>
#include <vector>

class TMemoryLogAppender : public TLogAppender {
public:
    explicit TMemoryLogAppender(size_t maxSize = 0, unsigned threshold = llDebug) : MaxSize(maxSize) {
        Threshold = threshold;
    }
    std::vector<std::string> Lines;
    size_t MaxSize;
    int AppendCount = 0;

    void Append(const std::string& line) override;
    // All lines, each followed by CR LF.
    std::string GetText() const;
    void Clear() { Lines.clear(); }
};
