/*
 * Writes and reads comma-separated lists. JoinDelimited quotes only the items that need it.
 * SplitDelimited reverses this, and outside quotes it also splits at blanks and control characters
 * as well as at commas.
 */
#include "platform/UDelimitedText.h"

namespace {
// Any byte up to the space, so tabs and line breaks count. The unsigned cast keeps bytes above 127
// as text.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool NeedsQuotes(const std::string& s) {
    for (char c : s)
        if (IsBlankOrControl(c) || c == '"' || c == ',') return true;
    return false;
}
}  // namespace

std::string JoinDelimited(const std::vector<std::string>& items) {
    // A list of one empty item would otherwise write an empty text, which reads back as an empty
    // list.
    if (items.size() == 1 && items[0].empty()) return "\"\"";
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        const std::string& s = items[i];
        if (!NeedsQuotes(s)) {
            out += s;
            continue;
        }
        out += '"';
        for (char c : s) {
            // Doubles each inner quote, so a"b is written "a""b".
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

std::vector<std::string> SplitDelimited(const std::string& text) {
    std::vector<std::string> items;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && IsBlankOrControl(text[i])) ++i;
    // Empty or all-blank text gives an empty list.
    if (i >= n) return items;
    while (true) {
        std::string item;
        if (i < n && text[i] == '"') {
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && text[i] != ',' && !IsBlankOrControl(text[i])) item += text[i++];
        }
        items.push_back(item);
        while (i < n && IsBlankOrControl(text[i])) ++i;
        if (i >= n) break;
        if (text[i] == ',') {
            ++i;
            while (i < n && IsBlankOrControl(text[i])) ++i;
            // A trailing comma gives a final empty item: "a," reads as "a" and "".
            if (i >= n) {
                items.emplace_back();
                break;
            }
        }
    }
    return items;
}
