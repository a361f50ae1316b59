#include "dal/UDASqlText.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace {

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#'; }

// Skips a quoted text or comment starting at i; returns true and moves i
// past it when there is one.
bool SkipQuotedOrComment(const std::string& s, size_t& i) {
    const size_t n = s.size();
    const char c = s[i];
    if (c == '\'' || c == '"') {
        for (size_t j = i + 1; j < n; ++j) {
            if (s[j] == c) {
                if (j + 1 < n && s[j + 1] == c) {
                    ++j;
                    continue;
                }
                i = j + 1;
                return true;
            }
        }
        i = n;
        return true;
    }
    if (c == '-' && i + 1 < n && s[i + 1] == '-') {
        const size_t eol = s.find('\n', i);
        i = eol == std::string::npos ? n : eol;
        return true;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
        const size_t end = s.find("*/", i + 2);
        i = end == std::string::npos ? n : end + 2;
        return true;
    }
    return false;
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// A statement that starts a PL/SQL block runs to a "/" line.
bool StartsBlock(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        if ((text[i] == '-' || text[i] == '/') && SkipQuotedOrComment(text, i)) continue;
        break;
    }
    const std::string stmt = text.substr(std::min(i, text.size()));
    static const std::regex block(
        R"(^\s*(declare|begin|create\s+(or\s+replace\s+)?((editionable|noneditionable)\s+)?(procedure|function|package|trigger|type)\b))",
        std::regex::icase);
    return std::regex_search(stmt, block);
}

bool IsOnlyCommentsAndBlanks(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        if (std::isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
            continue;
        }
        if ((s[i] == '-' || s[i] == '/') && SkipQuotedOrComment(s, i) && s[i - 1] != '\'' && s[i - 1] != '"') continue;
        return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> ParseParamNames(const std::string& sql) {
    std::vector<std::string> names;
    const size_t n = sql.size();
    for (size_t i = 0; i < n;) {
        if (SkipQuotedOrComment(sql, i)) continue;
        if (sql[i] == ':' ) {
            if (i + 1 < n && (sql[i + 1] == ':' || sql[i + 1] == '=')) {
                i += 2;
                continue;
            }
            if (i > 0 && sql[i - 1] == ':') {
                ++i;
                continue;
            }
            size_t j = i + 1;
            std::string name;
            if (j < n && sql[j] == '"') {
                const size_t close = sql.find('"', j + 1);
                if (close != std::string::npos) {
                    name = sql.substr(j + 1, close - j - 1);
                    j = close + 1;
                }
            } else {
                while (j < n && IsNameChar(sql[j])) ++j;
                name = sql.substr(i + 1, j - i - 1);
            }
            if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
            i = std::max(j, i + 1);
            continue;
        }
        ++i;
    }
    return names;
}

std::vector<TScriptStatement> SplitScript(const std::string& script) {
    std::vector<TScriptStatement> out;
    const size_t n = script.size();
    size_t start = 0;
    int line = 1, startLine = 1;
    bool inBlock = false;
    auto emit = [&](size_t end) {
        std::string text = Trim(script.substr(start, end - start));
        if (!text.empty() && !IsOnlyCommentsAndBlanks(text)) out.push_back({text, startLine});
    };
    auto lineIsSlash = [&](size_t pos, size_t& lineEnd) {
        // pos is at the start of a line
        size_t eol = script.find('\n', pos);
        lineEnd = eol == std::string::npos ? n : eol;
        return Trim(script.substr(pos, lineEnd - pos)) == "/";
    };
    size_t i = 0;
    bool atLineStart = true;
    while (i < n) {
        if (atLineStart) {
            size_t lineEnd;
            if (lineIsSlash(i, lineEnd)) {
                emit(i);
                inBlock = false;
                i = lineEnd;
                start = i;
                startLine = line;
                atLineStart = false;
                continue;
            }
            atLineStart = false;
        }
        const size_t before = i;
        if (SkipQuotedOrComment(script, i)) {
            line += static_cast<int>(std::count(script.begin() + before, script.begin() + i, '\n'));
            continue;
        }
        const char c = script[i];
        if (c == '\n') {
            ++line;
            atLineStart = true;
            if (Trim(script.substr(start, i - start)).empty()) startLine = line;
            ++i;
            continue;
        }
        if (c == ';' && !inBlock) {
            if (StartsBlock(script.substr(start, i - start))) {
                inBlock = true;
                ++i;
                continue;
            }
            emit(i);
            start = i + 1;
            startLine = line;
        }
        ++i;
    }
    emit(n);
    return out;
}
