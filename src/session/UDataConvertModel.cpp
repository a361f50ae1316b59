/*
 * Implements the INI helpers the options classes use. Each read and write opens the file through a
 * fresh TMyIniFile. Integers and booleans are built on the string read and write, and a write
 * rejects a value holding CR or LF before touching the file.
 */
#include "session/UDataConvertModel.h"

#include "core/UMyIniFile.h"

#include <climits>
#include <stdexcept>

std::string TDataConvertModel::ReadString(const std::string& fileName, const std::string& section,
                                          const std::string& key, const std::string& def) {
    // A new TMyIniFile per call means nothing is cached between reads of the same file.
    return TMyIniFile(fileName).ReadString(section, key, def);
}

int TDataConvertModel::ReadInteger(const std::string& fileName, const std::string& section, const std::string& key,
                                   int def) {
    long long v = 0;
    // An empty or unparsable value gives def.
    if (!ParseIniInteger(ReadString(fileName, section, key, ""), v)) return def;
    // A value that parses but exceeds int, such as 3000000000, also gives def rather than
    // wrapping.
    if (v < INT_MIN || v > INT_MAX) return def;
    return static_cast<int>(v);
}

bool TDataConvertModel::ReadBool(const std::string& fileName, const std::string& section, const std::string& key,
                                 bool def) {
    // Passing def as 1 or 0 keeps a missing key at the default; "2" reads true and "abc" reads as
    // def.
    return ReadInteger(fileName, section, key, def ? 1 : 0) != 0;
}

void TDataConvertModel::WriteString(const std::string& fileName, const std::string& section, const std::string& key,
                                    const std::string& value) {
    // The check runs before the file is opened, so a rejected value leaves the file unchanged.
    if (value.find_first_of("\r\n") != std::string::npos)
        throw std::runtime_error("Unable to write to " + fileName + ": the value of \"" + key +
                                 "\" holds a line break");
    TMyIniFile(fileName).WriteString(section, key, value);
}

void TDataConvertModel::WriteInteger(const std::string& fileName, const std::string& section, const std::string& key,
                                     long long value) {
    WriteString(fileName, section, key, std::to_string(value));
}

void TDataConvertModel::WriteBool(const std::string& fileName, const std::string& section, const std::string& key,
                                  bool value) {
    WriteString(fileName, section, key, value ? "1" : "0");
}
