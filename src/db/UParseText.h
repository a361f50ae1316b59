// Small text operations shared by the date and number parsers. All case
// mapping is ASCII-only so that UTF-8 sequences pass through untouched.
#pragma once

#include <string>
#include <string_view>

namespace parsetext {

std::string Upper(std::string_view s);
std::string Lower(std::string_view s);
std::string Trim(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool ContainsNoCase(std::string_view haystack, std::string_view needle);
bool Contains(std::string_view haystack, std::string_view needle);
bool StartsWith(std::string_view s, std::string_view prefix);
bool EndsWith(std::string_view s, std::string_view suffix);
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);
std::string ReplaceAllNoCase(std::string_view s, std::string_view from, std::string_view to);
std::string ReplaceFirst(std::string_view s, std::string_view from, std::string_view to);
// Removes one level of enclosing quote characters (first and last character).
std::string Unquote(std::string_view s, char quote);

}  // namespace parsetext
