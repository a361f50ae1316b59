/*
 * Quotes words for a POSIX shell by wrapping them in single quotes. ShellUnquote parses that form
 * back, joining quoted pieces and \' escapes into one word: it's becomes 'it'\''s' and reads back
 * as it's.
 */
#include "platform/UShellText.h"

std::string ShellQuote(const std::string& word) {
    std::string out = "'";
    for (const char c : word) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

bool ShellUnquote(const std::string& text, size_t& pos, std::string& word) {
    size_t p = pos;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    if (p >= text.size() || text[p] != '\'') return false;
    std::string out;
    // A word is a run of quoted pieces joined by \' (an escaped quote).
    while (p < text.size()) {
        if (text[p] == '\'') {
            const size_t close = text.find('\'', p + 1);
            if (close == std::string::npos) return false;
            out.append(text, p + 1, close - p - 1);
            p = close + 1;
        } else if (text.compare(p, 2, "\\'") == 0) {
            out += '\'';
            p += 2;
        } else {
            break;
        }
    }
    // The word must end at a blank or at the end of the text, so 'a'b is rejected.
    if (p < text.size() && text[p] != ' ' && text[p] != '\t') return false;
    word = std::move(out);
    pos = p;
    return true;
}
