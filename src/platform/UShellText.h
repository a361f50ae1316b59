// Words of POSIX shell command lines. A quoted word reaches the program as
// exactly the bytes given, whatever they hold (blanks, quotes, "$",
// backticks, line breaks): the shell expands and runs nothing inside it.
#pragma once

#include <string>

// The word in single quotes; every single quote inside becomes '\''.
std::string ShellQuote(const std::string& word);
// Reads one word written by ShellQuote from `text` at `pos` (leading blanks
// skipped) and moves `pos` past it; false when the text there is not such a
// word (unquoted characters, an unterminated quote).
bool ShellUnquote(const std::string& text, size_t& pos, std::string& word);
