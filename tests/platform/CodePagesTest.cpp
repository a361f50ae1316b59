// Code page conversion: single-byte tables, multi-byte code pages and
// encodings whose bytes below 0x80 are not ASCII characters.
#include "platform/UCodePages.h"

#include <gtest/gtest.h>

TEST(CodePages, RoundTripsPerEncoding) {
    struct Case {
        const char* Name;
        std::string Text;
        std::string Bytes;
    };
    const Case cases[] = {
        {"CP1252", "Aé€", std::string("A\xE9\x80", 3)},
        {"CP1251", "Яz", std::string("\xDFz", 2)},
        {"CP932", "aテスト", std::string("a\x83\x65\x83\x58\x83\x67", 7)},
        {"UTF-16BE", "Aé€😀", std::string("\x00\x41\x00\xE9\x20\xAC\xD8\x3D\xDE\x00", 10)},
        {"UTF-16LE", "Az", std::string("\x41\x00\x7A\x00", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TCodePageConverter conv{std::string(c.Name)};
        EXPECT_EQ(conv.FromUtf8(c.Text), c.Bytes);
        EXPECT_EQ(conv.ToUtf8(c.Bytes), c.Text);
    }
}

TEST(CodePages, UnrepresentableAndInvalidTexts) {
    TCodePageConverter cp1252(1252);
    EXPECT_THROW(cp1252.FromUtf8("Я"), std::runtime_error);
    EXPECT_THROW(cp1252.FromUtf8("\xC3"), std::runtime_error);
    EXPECT_THROW(TCodePageConverter(99999), std::runtime_error);
}

TEST(CodePages, LocaleAndConfiguredDefaultCodePages) {
    const std::pair<const char*, int> locales[] = {
        {"ru_RU.CP1251", 1251},
        {"de_DE.windows-1252", 1252},
        {"en_US.ISO-8859-1", 28591},
        {"ru_RU.IBM866", 866},
        {"cs_CZ.cp1250@euro", 1250},
        {"en_US.UTF-8", 0},
        {"ru_RU.KOI8-R", 0},
        {"ja_JP.CP932", 0},
        {"C", 0},
        {"POSIX", 0},
        {"", 0},
    };
    for (const auto& [locale, cp] : locales) EXPECT_EQ(LocaleCodePage(locale), cp) << locale;
    EXPECT_EQ(LocaleCodePage(nullptr), 0);

    const int system = SystemAnsiCodePage();
    SetDefaultTableCodePage(1251);
    EXPECT_EQ(DefaultTableCodePage(), 1251);
    SetDefaultTableCodePage(12345);  // no such code page: none configured
    EXPECT_EQ(DefaultTableCodePage(), system);
    SetDefaultTableCodePage(0);
    EXPECT_EQ(DefaultTableCodePage(), system);
}
