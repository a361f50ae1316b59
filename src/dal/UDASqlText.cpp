/*
 * Finds ":name" parameters and splits scripts into statements with a character scanner that first
 * steps over any quoted text or comment, so ";", ":" and "/" inside them count for nothing.
 * TScriptSplitter keeps one buffer holding the statement being read. Feed appends to it and scans
 * as far as the text is complete, leaving FPos where a line, quote or comment is still open.
 * Finish scans the rest as final and emits the last statement, and statements wait in FReady until
 * Next takes them.
 */
#include "dal/UDASqlText.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <stdexcept>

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
                // A doubled quote, as in 'it''s', is an escaped quote and does not end the text.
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
    if (c == '[' || c == '`') {
        // SQLite's other identifier quotes; "]" cannot be escaped inside [].
        const size_t end = s.find(c == '[' ? ']' : '`', i + 1);
        i = end == std::string::npos ? n : end + 1;
        return true;
    }
    if (c == '-' && i + 1 < n && s[i + 1] == '-') {
        const size_t eol = s.find('\n', i);
        // The line comment ends before its newline, so the caller still sees that newline.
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
        // Leading comments are skipped so "-- note\nbegin ..." is still a block; a "/" that opens
        // no comment stops the skip.
        if ((text[i] == '-' || text[i] == '/') && SkipQuotedOrComment(text, i)) continue;
        break;
    }
    const std::string stmt = text.substr(std::min(i, text.size()));
    // For example "create or replace procedure p is begin null;" matches, so its inner ";" does
    // not end the statement, while "create table t (a int);" does not match.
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

std::string SqliteQuoteName(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::vector<std::string> ParseParamNames(const std::string& sql) {
    std::vector<std::string> names;
    const size_t n = sql.size();
    for (size_t i = 0; i < n;) {
        if (SkipQuotedOrComment(sql, i)) continue;
        if (sql[i] == ':') {
            // "::" and ":=" are stepped over whole, and a colon right after another colon is no
            // marker either, so ":::" yields no name.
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
            // :"My Name" gives the name My Name. With no closing quote the name stays empty, and
            // scanning resumes at the quote, which is then skipped as quoted text.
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
            // Moves on at least one character even when no name followed the colon.
            i = std::max(j, i + 1);
            continue;
        }
        ++i;
    }
    return names;
}

// --- splitting ---------------------------------------------------------------

namespace {

// Where the quoted text or comment starting at i ends (one past it), or npos
// when the buffer ends first. i must be at a quote or comment start.
size_t EndOfQuotedOrComment(const std::string& s, size_t i, bool final) {
    const size_t n = s.size();
    const char c = s[i];
    if (c == '\'' || c == '"') {
        for (size_t j = i + 1; j < n; ++j) {
            if (s[j] != c) continue;
            // At the buffer's end a closing quote may be the first half of a doubled quote whose
            // second half comes with the next piece, so it counts as closed only when final.
            if (j + 1 >= n) return final ? j + 1 : std::string::npos;  // a doubled quote may follow
            if (s[j + 1] == c) {
                ++j;
                continue;
            }
            return j + 1;
        }
        return std::string::npos;
    }
    if (c == '[' || c == '`') {
        const size_t end = s.find(c == '[' ? ']' : '`', i + 1);
        return end == std::string::npos ? end : end + 1;
    }
    // A line comment ends at its newline, which the scanner then counts; npos while that newline
    // has not arrived.
    if (c == '-') return s.find('\n', i);
    const size_t end = s.find("*/", i + 2);
    return end == std::string::npos ? end : end + 2;
}

bool StartsQuotedOrComment(const std::string& s, size_t i) {
    const char c = s[i];
    if (c == '\'' || c == '"' || c == '[' || c == '`') return true;
    if (i + 1 >= s.size()) return false;
    return (c == '-' && s[i + 1] == '-') || (c == '/' && s[i + 1] == '*');
}

}  // namespace

TScriptSplitter::TScriptSplitter(size_t maxStatementBytes) : FMaxStatementBytes(maxStatementBytes) {}

void TScriptSplitter::Emit(size_t end) {
    // Trimmed text holding only blanks or comments is dropped, so ";;" or a trailing comment
    // yields no statement.
    std::string text = Trim(FBuf.substr(FStart, end - FStart));
    if (!text.empty() && !IsOnlyCommentsAndBlanks(text)) FReady.push_back({std::move(text), FStartLine});
}

void TScriptSplitter::Feed(std::string_view text) {
    FBuf.append(text.data(), text.size());
    Scan(false);
}

void TScriptSplitter::Finish() {
    Scan(true);
    Emit(FBuf.size());
    FBuf.clear();
    FPos = FStart = 0;
}

bool TScriptSplitter::Next(TScriptStatement& statement) {
    if (FReady.empty()) return false;
    statement = std::move(FReady.front());
    FReady.pop_front();
    return true;
}

void TScriptSplitter::CheckSize() const {
    // With maxStatementBytes npos, as SplitScript passes it, the difference can never exceed it,
    // so there is no limit.
    if (FBuf.size() - FStart > FMaxStatementBytes)
        throw std::runtime_error("The statement starting at line " + std::to_string(FStartLine) + " is longer than " +
                                 std::to_string(FMaxStatementBytes) +
                                 " bytes, the longest statement a script may hold");
}

void TScriptSplitter::Scan(bool final) {
    const std::string& s = FBuf;
    size_t i = FPos;
    const size_t n = s.size();
    while (i < n) {
        if (FAtLineStart) {
            size_t eol = s.find('\n', i);
            // A line is tested for a lone "/" only when it is whole, so scanning waits at its
            // start until its newline or Finish arrives.
            if (eol == std::string::npos && !final) break;  // the line is not complete yet
            const size_t lineEnd = eol == std::string::npos ? n : eol;
            if (Trim(s.substr(i, lineEnd - i)) == "/") {
                // The statement ends before the "/" line. FStart moves to that line's newline,
                // whose handling then advances FLine and, the new statement being blank, sets
                // FStartLine to the following line.
                Emit(i);
                FInBlock = false;
                i = lineEnd;
                FStart = i;
                FBlank = true;
                FStartLine = FLine;
                FAtLineStart = false;
                continue;
            }
            FAtLineStart = false;
        }
        if (StartsQuotedOrComment(s, i)) {
            const size_t end = EndOfQuotedOrComment(s, i, final);
            if (end == std::string::npos) {
                if (!final) break;  // wait for the rest
                if (s[i] == '/')
                    throw std::runtime_error("The comment \"/*\" opened at line " + std::to_string(FLine) +
                                             " is never closed with \"*/\"");
                i = n;  // an unterminated quote goes to the server as it is
                break;
            }
            FLine += static_cast<int>(std::count(s.begin() + i, s.begin() + end, '\n'));
            FBlank = false;
            i = end;
            continue;
        }
        const char c = s[i];
        if (c == '\n') {
            ++FLine;
            FAtLineStart = true;
            // While only blanks have been read, the statement's start line follows the newlines,
            // so a statement after two empty lines reports its own line.
            if (FBlank) FStartLine = FLine;
            ++i;
            continue;
        }
        if (c == ';' && !FInBlock) {
            // At each ";" outside a block the text since FStart is tested: the first ";" of "begin
            // ... end;" turns block mode on, and from then on only a "/" line ends the statement.
            if (StartsBlock(s.substr(FStart, i - FStart))) {
                FInBlock = true;
                ++i;
                continue;
            }
            Emit(i);
            FStart = i + 1;
            FStartLine = FLine;
            FBlank = true;
            ++i;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c))) FBlank = false;
        ++i;
    }
    FPos = i;
    // Keep only the statement being read.
    if (FStart > 0 && (FStart >= 65536 || FStart == FBuf.size())) {
        FBuf.erase(0, FStart);
        FPos -= FStart;
        FStart = 0;
    }
    CheckSize();
}

std::vector<TScriptStatement> SplitScript(const std::string& script) {
    TScriptSplitter splitter(std::string::npos);
    splitter.Feed(script);
    splitter.Finish();
    std::vector<TScriptStatement> out;
    TScriptStatement st;
    while (splitter.Next(st)) out.push_back(std::move(st));
    return out;
}
