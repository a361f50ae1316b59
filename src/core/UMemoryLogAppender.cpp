/*
 * Appends timestamped lines to the in-memory list and occasionally trims the joined text back to
 * MaxSize characters, re-splitting it into lines.
 */
#include "core/UMemoryLogAppender.h"

#include "core/UFileLogAppender.h"

void TMemoryLogAppender::Append(const std::string& line) {
    Lines.push_back(LogTimestamp() + "\t" + line);
    // A MaxSize of 0 means unbounded, and the counter is not advanced.
    if (MaxSize == 0) return;
    // The counter reaches 1000 after 1000 appends, so the trim check runs on the following, 1001st
    // append and then resets.
    if (AppendCount > 999) {
        AppendCount = 0;
        const std::string text = GetText();
        if (text.size() > MaxSize) {
            // The last MaxSize-6 characters are kept behind six dots, so the trimmed text is
            // exactly MaxSize long. For example, with MaxSize 1024, a 1500-character text keeps
            // its last 1018 characters.
            const std::string kept = "......" + text.substr(text.size() - (MaxSize - 6));
            Lines.clear();
            size_t start = 0;
            // Re-splits at CR LF. The first line is usually a cut fragment, and the trailing CR LF
            // adds no empty line.
            while (start < kept.size()) {
                size_t eol = kept.find("\r\n", start);
                if (eol == std::string::npos) {
                    Lines.push_back(kept.substr(start));
                    break;
                }
                Lines.push_back(kept.substr(start, eol - start));
                start = eol + 2;
            }
        }
    } else {
        ++AppendCount;
    }
}

std::string TMemoryLogAppender::GetText() const {
    std::string text;
    for (const auto& l : Lines) {
        text += l;
        text += "\r\n";
    }
    return text;
}
