// Scrambling of stored passwords: DES in electronic code book mode over a key
// derived from a pass phrase (MD5 of the pass phrase, upper-case hex, first
// 8 characters), cipher bytes written as lower-case hex. Each character of
// the clear text keeps only its low 8 bits (Latin-1). The pass phrase comes
// from the settings (config.ini "Logon"/"PassPhrase") unless given.
#pragma once

#include <string>

// Raises "Error: the last char is NULL char." for a text ending in code 0.
std::string EncryptPassword(const std::string& clear);
std::string EncryptPassword(const std::string& clear, const std::string& passPhrase);
// Raises "Error: not a Hex String" for non-hex digits; an odd last digit and
// a trailing partial block are ignored; trailing code-0 characters removed.
std::string DecryptPassword(const std::string& scrambled);
std::string DecryptPassword(const std::string& scrambled, const std::string& passPhrase);
// The 32 upper-case hex digits the DES key is taken from.
std::string PassPhraseKeyText(const std::string& passPhrase);
