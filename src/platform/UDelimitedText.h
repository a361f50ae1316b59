// Comma-separated list texts as stored in INI values. An item holding a blank,
// a control character, a double quote or a comma is enclosed in double quotes
// with inner quotes doubled; a list of one empty item is written as "".
// Reading splits unquoted items at commas and at blanks.
#pragma once

#include <string>
#include <vector>

std::string JoinDelimited(const std::vector<std::string>& items);
std::vector<std::string> SplitDelimited(const std::string& text);
