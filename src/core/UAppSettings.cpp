/*
 * Reads and writes the launch-window flag in the product's registry key. The stored value is the
 * inverse flag "NotShowLaunch".
 */
#include "core/UAppSettings.h"

#include "platform/UIniFile.h"
#include "platform/URegistry.h"

const char* const AppRegKey = "Software\\Harnwell\\Brindlemoor";

TAppSettings& TAppSettings::Instance() {
    static TAppSettings settings;
    return settings;
}

void TAppSettings::Load() {
    long long v = 0;
    const std::string text = ReadRegText(AppRegKey, "NotShowLaunch");
    // The window is hidden only when the value parses as a non-zero integer. A missing, empty or
    // non-numeric value shows it.
    ShowLaunch = !(ParseIniInteger(text, v) && v != 0);
}

// Writes "-1" to hide the window. Load reads that back as non-zero and sets ShowLaunch to false.
void TAppSettings::SaveShowLaunch() { WriteRegText(AppRegKey, "NotShowLaunch", ShowLaunch ? "0" : "-1"); }
