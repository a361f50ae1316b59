// Program-wide user settings: the registry keys of the product and the
// start-task window flag, loaded once at program initialisation.
#pragma once

#include <string>

extern const char* const AppRegKey;  // "Software\Harnwell\Brindlemoor"

class TAppSettings {
public:
    static TAppSettings& Instance();
    bool ShowLaunch = true;

    // ShowLaunch := not "NotShowLaunch"; a missing or unreadable value shows the window.
    void Load();
    void SaveShowLaunch();
};
