// The INI reader every options object uses: the standard INI access with
// values of up to 307200 characters, so long SQL texts and long field and
// table lists survive a save and load.
#pragma once

#include "platform/UIniFile.h"

class TMyIniFile : public TIniFile {
public:
    static constexpr size_t LongValueLength = 307200;
    explicit TMyIniFile(std::string fileName) : TIniFile(std::move(fileName), LongValueLength) {}
};
