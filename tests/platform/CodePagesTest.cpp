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

// Decoding through the table gives, byte for byte, what iconv gives for each
// byte alone, also across the converter's internal buffer; whole texts go to
// multi-byte encodings in one piece and come back the same.
TEST(CodePages, LongTextsAndEveryByte) {
    for (int cp : {1252, 1251, 437, 850}) {
        SCOPED_TRACE(cp);
        TCodePageConverter conv(cp);
        std::string all, expected;
        for (int b = 0; b < 256; ++b) {
            all += char(b);
            const std::string one = conv.ToUtf8(std::string(1, char(b)));
            ASSERT_FALSE(one.empty());
            expected += one;
        }
        std::string longBytes, longText;
        for (int i = 0; i < 200; ++i) {
            longBytes += all;
            longText += expected;
        }
        EXPECT_EQ(conv.ToUtf8(all), expected);
        EXPECT_EQ(conv.ToUtf8(longBytes), longText);
        // Bytes the code page leaves undefined come back as the same code point.
        std::string encodable;
        for (int b = 0; b < 256; ++b) {
            try {
                if (conv.FromUtf8(conv.ToUtf8(std::string(1, char(b)))) == std::string(1, char(b)))
                    encodable += char(b);
            } catch (const std::runtime_error&) {
            }
        }
        EXPECT_GE(encodable.size(), 200u);
    }
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "Zoë € 😀 テ " + std::to_string(i) + "\r\n";
    for (const char* name : {"UTF-16LE", "UTF-16BE", "CP932"}) {
        SCOPED_TRACE(name);
        TCodePageConverter conv{std::string(name)};
        const std::string sample = std::string(name) == "CP932" ? "テスト abc" : text;
        const std::string bytes = conv.FromUtf8(sample);
        EXPECT_EQ(conv.ToUtf8(bytes), sample);
        if (std::string(name) == "UTF-16LE") {
            EXPECT_EQ(bytes.substr(0, 8), std::string("Z\0o\0\xEB\0 \0", 8));
        }
    }
}

TEST(CodePages, TheFirstBadCharacterIsTheOneNamed) {
    TCodePageConverter cp932(932);
    auto message = [&](const std::string& text) {
        try {
            cp932.FromUtf8(text);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // U+00E9 has no CP932 form; an invalid sequence after it is not reached.
    EXPECT_EQ(message("ab\xC3\xA9 \xC3"), "Character U+00E9 cannot be represented in code page CP932");
    EXPECT_EQ(message("ab\xC3 \xC3\xA9"), "Invalid UTF-8 text");
    EXPECT_EQ(message(std::string(20000, 'a') + "\xED\xA0\x80"), "Invalid UTF-8 text");
    EXPECT_EQ(message(std::string(20000, 'a') + "😀"), "Character U+1F600 cannot be represented in code page CP932");
    TCodePageConverter utf16(std::string("UTF-16LE"));
    EXPECT_THROW(utf16.FromUtf8("a\xC0\x80"), std::runtime_error);
    EXPECT_EQ(utf16.FromUtf8(""), "");
}

// UTF-16 is encoded by hand; iconv itself is the truth for every text, valid
// or not (the same bytes, or a failure at the same text).
TEST(CodePages, Utf16ByHandEqualsIconv) {
    auto viaIconv = [](const char* to, const std::string& text, bool& ok) {
        iconv_t cd = iconv_open(to, "UTF-8");
        std::string out(text.size() * 4 + 16, '\0');
        char* pin = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char* pout = out.data();
        size_t outLeft = out.size();
        ok = iconv(cd, &pin, &inLeft, &pout, &outLeft) != (size_t)-1;
        iconv_close(cd);
        out.resize(out.size() - outLeft);
        return out;
    };
    std::string every;  // every code point in steps, across all UTF-8 lengths
    for (char32_t cp = 1; cp < 0x110000; cp += cp < 0x800 ? 1 : 97)
        if (cp < 0xD800 || cp > 0xDFFF) AppendUtf8CodePoint(cp, every);
    // A character of each UTF-8 length at every place of a run of ASCII.
    std::vector<std::string> texts;
    for (const char* odd : {"é", "€", "😀", "\xC3", "\xEF\xBF\xBE"})
        for (size_t at = 0; at < 40; ++at) texts.push_back(std::string(at, 'a') + odd + std::string(40 - at, 'b'));
    const std::string fixed[] = {
        "",
        "plain ASCII text, longer than eight bytes, with 'quotes' and\r\nline breaks",
        "Zoë → €, 😀 and テスト mixed with ASCII runs of various lengths: abcdefgh",
        std::string("nul\0inside", 10),
        "\xEF\xBB\xBF"
        "byte-order mark as a character",
        "\xEF\xB7\x90 U+FDD0, \xEF\xBF\xBE U+FFFE, \xEF\xBF\xBF U+FFFF, \xF4\x8F\xBF\xBF U+10FFFF",
        "bad \xC3 lead",
        "bad \x80 continuation",
        "overlong \xC0\xAF slash",
        "surrogate \xED\xA0\x80 alone",
        "beyond \xF4\x90\x80\x80 range",
        "cut at the end \xE2\x82",
        every,
    };
    texts.insert(texts.end(), std::begin(fixed), std::end(fixed));
    for (const char* name : {"UTF-16LE", "UTF-16BE"}) {
        TCodePageConverter conv{std::string(name)};
        for (const std::string& t : texts) {
            bool ok = false;
            const std::string expected = viaIconv(name, t, ok);
            std::string got = "prefix";
            std::string error;
            try {
                conv.FromUtf8(t, got);
            } catch (const std::exception& e) {
                error = e.what();
            }
            EXPECT_EQ(error.empty(), ok) << name << " " << t.substr(0, 40) << " " << error;
            if (ok) {
                EXPECT_EQ(got, "prefix" + expected) << name << " " << t.substr(0, 40);
            }
        }
    }
}

namespace {

// What iconv makes of one byte of a code page on its own; a byte the code
// page leaves undefined stands for the code point of the same number.
std::string IconvByte(const std::string& name, unsigned char b) {
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    EXPECT_NE(cd, (iconv_t)-1) << name;
    char in = static_cast<char>(b);
    char out[8];
    char* pin = &in;
    size_t inLeft = 1;
    char* pout = out;
    size_t outLeft = sizeof out;
    const bool ok = iconv(cd, &pin, &inLeft, &pout, &outLeft) != (size_t)-1;
    iconv_close(cd);
    if (ok) return std::string(out, static_cast<size_t>(pout - out));
    std::string u;
    AppendUtf8CodePoint(b, u);
    return u;
}

}  // namespace

// Every byte of every single-byte code page decodes to what iconv makes of
// it, alone, in one text of all 256 bytes, and at every place of texts that
// mix runs of ASCII with runs of other bytes of every length (across the
// converter's internal pieces).
TEST(CodePages, EverySingleByteCodePageDecodesEveryByteAsIconv) {
    std::vector<int> pages;
    for (int cp = 1; cp < 70000; ++cp)
        if (!IconvNameOfCodePage(cp).empty()) pages.push_back(cp);
    ASSERT_GE(pages.size(), 29u);
    // Texts of bytes: ASCII runs of 0..40 (or 0..300) bytes and runs of
    // bytes from 0x80 up of 1..20 bytes, at shifting places, some beyond
    // 4096 bytes long.
    std::vector<std::string> texts;
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    for (int t = 0; t < 60; ++t) {
        std::string s;
        const size_t length = t < 40 ? static_cast<size_t>(t) : 5000 + next() % 9000;
        while (s.size() < length) {
            for (size_t k = next() % (t % 2 ? 41 : 300); k > 0; --k) s += static_cast<char>(next() % 0x80);
            for (size_t k = 1 + next() % 20; k > 0; --k) s += static_cast<char>(0x80 + next() % 0x80);
        }
        s.resize(length);
        texts.push_back(s);
    }
    for (size_t at = 0; at < 40; ++at) {
        std::string s(80, 'a');
        s[at] = '\xE9';
        s[at + 20] = '\x80';
        s[at + 21] = '\xFF';
        texts.push_back(s);
        texts.push_back(std::string(at, 'a') + std::string(40, '\xC0'));
    }
    int singleByte = 0;
    for (int cp : pages) {
        const std::string name = IconvNameOfCodePage(cp);
        SCOPED_TRACE(name);
        TCodePageConverter conv(cp);
        const bool multiByte = cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp == 65001;
        ASSERT_EQ(conv.SingleByte(), !multiByte);
        if (multiByte) continue;
        ++singleByte;
        std::vector<std::string> expected(256);
        std::string all, allExpected;
        for (int b = 0; b < 256; ++b) {
            expected[b] = IconvByte(name, static_cast<unsigned char>(b));
            ASSERT_EQ(conv.ToUtf8(std::string(1, static_cast<char>(b))), expected[b]) << "byte " << b;
            all += static_cast<char>(b);
            allExpected += expected[b];
        }
        EXPECT_EQ(conv.ToUtf8(all), allExpected);
        for (const std::string& t : texts) {
            // Short texts also cut at every length: the bytes after the cut
            // (often not ASCII) must not be read.
            for (size_t length = t.size() < 100 ? 0 : t.size(); length <= t.size(); ++length) {
                std::string want = "prefix";
                for (size_t k = 0; k < length; ++k) want += expected[static_cast<unsigned char>(t[k])];
                std::string got = "prefix";
                conv.AppendUtf8(t.data(), length, got);
                ASSERT_EQ(got, want) << "text of " << length << " bytes";
            }
        }
    }
    EXPECT_GE(singleByte, 24);
}
