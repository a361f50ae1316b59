// ASCII-only text helpers for the parsers.
#include "db/UParseText.h"

namespace parsetext {

namespace {
char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// An empty needle matches at from when from is within range. The loop bound i + needle.size() <=
// size keeps every compared index inside the haystack.
size_t FindNoCase(std::string_view haystack, std::string_view needle, size_t from) {
    if (needle.empty()) return from <= haystack.size() ? from : std::string_view::npos;
    for (size_t i = from; i + needle.size() <= haystack.size(); ++i) {
        size_t j = 0;
        while (j < needle.size() && UpperChar(haystack[i + j]) == UpperChar(needle[j])) ++j;
        if (j == needle.size()) return i;
    }
    return std::string_view::npos;
}
}  // namespace

std::string Upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = UpperChar(c);
    return r;
}

std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = LowerChar(c);
    return r;
}

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperChar(a[i]) != UpperChar(b[i])) return false;
    return true;
}

bool ContainsNoCase(std::string_view haystack, std::string_view needle) {
    return FindNoCase(haystack, needle, 0) != std::string_view::npos;
}

bool Contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

// substr clamps to the string's length, so a prefix longer than s compares unequal and gives
// false.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Matches are replaced left to right without overlap, and the scan resumes in the source after
// each match, so replacement text is never rescanned: ReplaceAll("aaa", "aa", "b") gives "ba". An
// empty from returns a copy, because it would otherwise match at every position.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(s);
    std::string r;
    size_t pos = 0;
    for (size_t hit; (hit = s.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
        r.append(s.substr(pos, hit - pos));
        r.append(to);
    }
    r.append(s.substr(pos));
    return r;
}

// Works like ReplaceAll, but matches letters without regard to ASCII case; the unmatched text
// keeps its case.
std::string ReplaceAllNoCase(std::string_view s, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(s);
    std::string r;
    size_t pos = 0;
    for (size_t hit; (hit = FindNoCase(s, from, pos)) != std::string_view::npos; pos = hit + from.size()) {
        r.append(s.substr(pos, hit - pos));
        r.append(to);
    }
    r.append(s.substr(pos));
    return r;
}

std::string ReplaceFirst(std::string_view s, std::string_view from, std::string_view to) {
    // Only the first exact match is replaced; an empty from leaves s unchanged.
    size_t hit = from.empty() ? std::string_view::npos : s.find(from);
    if (hit == std::string_view::npos) return std::string(s);
    std::string r(s.substr(0, hit));
    r.append(to);
    r.append(s.substr(hit + from.size()));
    return r;
}

std::string Unquote(std::string_view s, char quote) {
    // A single quote character alone has size 1, so it is returned unchanged.
    if (s.size() >= 2 && s.front() == quote && s.back() == quote) return std::string(s.substr(1, s.size() - 2));
    return std::string(s);
}

}  // namespace parsetext
