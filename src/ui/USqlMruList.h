// The recently used SQL files, newest first, at most ten, kept in the
// per-user settings under "Software\Harnwell\Brindlemoor\SqlFileList".
#pragma once

#include "platform/URegistry.h"

class TSqlMruList : public TMruList {
public:
    static constexpr const char* RegistryKey = "Software\\Harnwell\\Brindlemoor\\SqlFileList";
    TSqlMruList() : TMruList(RegistryKey) {}
};
