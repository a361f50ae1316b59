// Small text helpers shared by every layer: letter case (ASCII, or every
// Unicode letter for UnicodeUpperText), and trimming
// of blanks and control characters (every byte up to the space) at both ends.
// Multi-byte UTF-8 sequences pass through unchanged.
#pragma once

#include <string>
#include <string_view>

std::string LowerText(std::string_view s);
std::string UpperText(std::string_view s);
// Every letter of UTF-8 text in upper case (simple Unicode case mapping, one
// code point for one); bytes that are not well-formed UTF-8 pass unchanged.
std::string UnicodeUpperText(std::string_view s);
std::string TrimText(std::string_view s);
// Equal ignoring ASCII letter case.
bool SameText(std::string_view a, std::string_view b);
