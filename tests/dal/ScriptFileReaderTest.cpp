// SQL files read as a stream: encodings across piece boundaries, bounded
// memory for endless input, and the statement size limit.
#include "dal/UScriptFileReader.h"
#include "platform/UCodePages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Drains a reader until Next returns false and keeps each statement's text. The limit defaults to
// the reader's own maximum statement size.
std::vector<std::string> ReadStatements(const std::string& file, size_t limit = TScriptFileReader::MaxStatementBytes) {
    TScriptFileReader reader(file, limit);
    std::vector<std::string> out;
    for (TScriptStatement st; reader.Next(st);) out.push_back(st.Text);
    return out;
}

std::string Utf16Le(const std::u16string& s) {
    std::string out;
    // Writes each UTF-16 code unit low byte first. A character outside the BMP is already two
    // units, a surrogate pair, in the u16string.
    for (char16_t c : s) out += {char(c & 0xFF), char(c >> 8)};
    return out;
}

}  // namespace

TEST(ScriptFileReader, Utf16WithCharactersAcrossPieceBoundaries) {
    bmtest::TempDir dir;
    // A long first statement puts the surrogate pair of the second one across
    // the reader's 256 KiB pieces at every alignment.
    for (size_t pad : {0, 1, 2, 3}) {
        SCOPED_TRACE(pad);
        // Each extra pad unit shifts everything after the first statement by two bytes, which
        // moves the emoji's surrogate pair against the piece edge.
        std::u16string text = u"select '" + std::u16string(131040 + pad, u'a') + u"' from dual;\n";
        text += u"select '\U0001F600 \u00e9' from dual;\n";
        bmtest::WriteFile(dir.file("u.sql"), "\xFF\xFE" + Utf16Le(text));
        const auto st = ReadStatements(dir.file("u.sql"));
        ASSERT_EQ(st.size(), 2u);
        EXPECT_EQ(st[1], "select '\xF0\x9F\x98\x80 \xC3\xA9' from dual");
        // The first statement is the pad plus 19 characters: 8 for "select '" and 11 for "' from
        // dual". Its ";" and newline are dropped.
        EXPECT_EQ(st[0].size(), 131040 + pad + 19);
    }
}

TEST(ScriptFileReader, EightBitAndUtf8Statements) {
    bmtest::TempDir dir;
    bmtest::WriteFile(dir.file("a.sql"), "select '\xC3\xA9';\nselect 'caf\xE9';\n");
    const auto st = ReadStatements(dir.file("a.sql"));
    ASSERT_EQ(st.size(), 2u);
    EXPECT_EQ(st[0], "select '\xC3\xA9'");
    // The valid UTF-8 statement comes back unchanged, while the lone 0xE9 byte is converted from
    // the system ANSI code page, so two statements of one file are decoded differently.
    EXPECT_EQ(st[1], "select 'caf" + TCodePageConverter(SystemAnsiCodePage()).ToUtf8("\xE9") + "'");
}

TEST(ScriptFileReader, EndlessInputStopsAtTheStatementLimit) {
    // Zero bytes never end a statement, so reading /dev/zero must stop with an error once a
    // statement passes the 1048576-byte limit.
    const std::string err = bmtest::ErrorOf([] { ReadStatements("/dev/zero", 1 << 20); });
    EXPECT_NE(err.find("longer than 1048576 bytes"), std::string::npos) << err;
    EXPECT_NE(bmtest::ErrorOf([] { ReadStatements("/nonexistent/x.sql"); }).find("Cannot open file"),
              std::string::npos);
}

TEST(ScriptFileReader, UnterminatedCommentFails) {
    bmtest::TempDir dir;
    bmtest::WriteFile(dir.file("c.sql"),
                      "insert into t values (1);\n/* the rest is commented out\ninsert into t values (2);\n");
    TScriptFileReader reader(dir.file("c.sql"));
    TScriptStatement st;
    std::vector<std::string> got;
    const std::string err = bmtest::ErrorOf([&] {
        while (reader.Next(st)) got.push_back(st.Text);
    });
    EXPECT_NE(err.find("The comment \"/*\" opened at line 2 is never closed"), std::string::npos) << err;
}
