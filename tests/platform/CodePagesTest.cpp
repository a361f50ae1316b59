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
