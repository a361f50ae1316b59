/*
 * Tests the registry functions and the MRU list, which the fixture points at an INI file in a
 * temporary folder through an environment variable, and the creation of the per-application folder
 * under the config home.
 */
#include "platform/UFolders.h"
#include "platform/URegistry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

class RegistryStore : public ::testing::Test {
protected:
    void SetUp() override { setenv("BRINDLEMOOR_REGISTRY", dir.file("registry.ini").c_str(), 1); }
    void TearDown() override { unsetenv("BRINDLEMOOR_REGISTRY"); }
    bmtest::TempDir dir;
};

TEST_F(RegistryStore, MissingValueIsCreatedEmpty) {
    const std::string key = "Software\\Harnwell\\Brindlemoor";
    // Reading a missing value returns an empty text and also creates the value, so it exists
    // afterwards.
    EXPECT_FALSE(RegValueExists(key, "NotShowLaunch"));
    EXPECT_EQ(ReadRegText(key, "NotShowLaunch"), "");
    EXPECT_TRUE(RegValueExists(key, "NotShowLaunch"));
    // Leading and trailing blanks, double quotes, a backslash and a newline all survive the round
    // trip.
    WriteRegText(key, "Odd", "  blanks, \"quotes\" and \\ back\nslash ");
    EXPECT_EQ(ReadRegText(key, "Odd"), "  blanks, \"quotes\" and \\ back\nslash ");
}

TEST_F(RegistryStore, MruListKeepsTenNewestFirst) {
    TMruList mru("Software\\Harnwell\\Brindlemoor\\TableSessions");
    // Twelve additions keep the ten newest, s11 first down to s2, with s0 and s1 dropped.
    for (int i = 0; i < 12; ++i) mru.Add("/jobs/s" + std::to_string(i) + ".uld");
    auto items = mru.Items();
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items.front(), "/jobs/s11.uld");
    EXPECT_EQ(items.back(), "/jobs/s2.uld");
    mru.Add("/jobs/s5.uld");  // re-adding moves it to the top without duplicating
    items = mru.Items();
    EXPECT_EQ(items.size(), 10u);
    EXPECT_EQ(items.front(), "/jobs/s5.uld");
    EXPECT_EQ(std::count(items.begin(), items.end(), "/jobs/s5.uld"), 1);
    mru.Remove("/jobs/s5.uld");
    EXPECT_EQ(mru.Items().size(), 9u);
}

TEST_F(RegistryStore, UnusableStoreReadsEmptyAndIgnoresWrites) {
    setenv("BRINDLEMOOR_REGISTRY", "/proc/definitely/not/here.ini", 1);
    // A store path under /proc cannot be created: the write is dropped without an exception and
    // the read gives an empty text.
    WriteRegText("K", "V", "x");
    EXPECT_EQ(ReadRegText("K", "V"), "");
}

TEST(Folders, AppDataFolderIsCreatedUnderTheConfigHome) {
    bmtest::TempDir dir;
    const std::string old = std::getenv("XDG_CONFIG_HOME");
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    // The folder comes back with a trailing slash and exists on disk afterwards.
    EXPECT_EQ(AppDataFolder("Brindlemoor"), dir.path().string() + "/Brindlemoor/");
    EXPECT_TRUE(DirectoryExists(dir.file("Brindlemoor")));
    bmtest::WriteFile(dir.file("blocker"), "x");
    try {
        AppDataFolder("blocker/sub");
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create \"" + dir.path().string() + "/blocker/sub\"");
    }
    setenv("XDG_CONFIG_HOME", old.c_str(), 1);
}
