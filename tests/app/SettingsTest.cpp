/*
 * Checks how settings are loaded from an ini file and from the registry. For the import settings,
 * a ReadBuffer under [DBRead] wins unless it is 50 (its default), in which case [Unload] supplies
 * it; a non-numeric value or a missing file gives 50. An empty DefaultCodePage under [DBF] makes
 * the table code page fall back to the system's ANSI code page. For the application settings, the
 * registry is redirected to a temporary file through an environment variable, so a fresh system
 * can be simulated.
 */
#include "core/UAppSettings.h"
#include "core/UDBImportSettings.h"
#include "platform/UCodePages.h"
#include "platform/URegistry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(ConfigIni, ReadBufferAndDefaultFieldType) {
    bmtest::TempDir dir;
    const std::string f = dir.file("config.ini");
    struct Case {
        std::string ini;
        int readBuffer;
        std::string fieldType;
    };
    const Case cases[] = {
        {"", 50, ""},
        {"[DBRead]\nReadBuffer=50\n[Unload]\nReadBuffer=200\n", 200, ""},
        {"[Unload]\nReadBuffer=200\n", 200, ""},
        {"[DBRead]\nReadBuffer=51\n[Unload]\nReadBuffer=200\n", 51, ""},
        {"[DBRead]\nReadBuffer=lots\n", 50, ""},
        {"[DBImport]\nDefaultFieldType=VARCHAR2(100)\n", 50, "VARCHAR2(100)"},
    };
    TDBImportSettings s;
    for (const Case& c : cases) {
        bmtest::WriteFile(f, c.ini);
        // The same object is loaded again for each case, so these checks also show that Load
        // resets values left over from the previous file.
        s.Load(f);
        EXPECT_EQ(s.ReadBuffer, c.readBuffer) << c.ini;
        EXPECT_EQ(s.DefaultFieldType, c.fieldType) << c.ini;
    }
    s.Load(dir.file("missing.ini"));
    EXPECT_EQ(s.ReadBuffer, 50);
}

TEST(ConfigIni, DefaultCodePageOfDBFTables) {
    bmtest::TempDir dir;
    const std::string f = dir.file("config.ini");
    TDBImportSettings s;
    bmtest::WriteFile(f, "[DBF]\nDefaultCodePage=1251\n");
    s.Load(f);
    EXPECT_EQ(s.DefaultCodePage, 1251);
    EXPECT_EQ(DefaultTableCodePage(), 1251);
    bmtest::WriteFile(f, "[DBF]\nDefaultCodePage=\n");
    s.Load(f);
    EXPECT_EQ(s.DefaultCodePage, 0);
    // A DefaultCodePage of 0 means none was set, so DefaultTableCodePage falls back to the system
    // code page.
    EXPECT_EQ(DefaultTableCodePage(), SystemAnsiCodePage());
    s.Load(dir.file("missing.ini"));
    EXPECT_EQ(DefaultTableCodePage(), SystemAnsiCodePage());
}

TEST(AppSettings, FreshSystemShowsTheStartTaskWindow) {
    bmtest::TempDir dir;
    setenv("BRINDLEMOOR_REGISTRY", dir.file("reg.ini").c_str(), 1);
    TAppSettings s;
    s.ShowLaunch = false;
    // On a fresh registry, Load sets ShowLaunch to true even though it was false before the call.
    s.Load();
    EXPECT_TRUE(s.ShowLaunch);
    EXPECT_TRUE(RegValueExists(AppRegKey, "NotShowLaunch"));  // created empty on first read
    s.ShowLaunch = false;
    s.SaveShowLaunch();
    // Saving a false ShowLaunch stores "-1" under NotShowLaunch, and the next Load reads that back
    // as false.
    EXPECT_EQ(ReadRegText(AppRegKey, "NotShowLaunch"), "-1");
    s.Load();
    EXPECT_FALSE(s.ShowLaunch);
    unsetenv("BRINDLEMOOR_REGISTRY");
}
