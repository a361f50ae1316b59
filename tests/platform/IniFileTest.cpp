#include "platform/UIniFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(IniFile, SmokeRoundTrip) {
    bmtest::TempDir dir;
    TIniFile ini(dir.file("a.ini"));
    ini.WriteString("Load", "Key", "v");
    EXPECT_EQ(ini.ReadString("load", "KEY", "d"), "v");
}
