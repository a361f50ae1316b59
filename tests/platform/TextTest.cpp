// Letter case of UTF-8 text.
#include "platform/UText.h"

#include <gtest/gtest.h>

TEST(UnicodeUpperText, FoldsEveryLetterAndPassesOtherBytes) {
    struct TCase {
        std::string input, expected;
    };
    const TCase cases[] = {
        {"kontakty_2", "KONTAKTY_2"},
        {"контакты", "КОНТАКТЫ"},
        {"ÿ éàç", "Ÿ ÉÀÇ"},
        {"σοφός", "ΣΟΦΌΣ"},
        {"日本語 x", "日本語 X"},
        {"𝔞b", "𝔞B"},
        // Not UTF-8: a Latin-1 byte, a cut sequence, an encoded surrogate.
        {"a\xe9z", "A\xe9Z"},
        {"a\xd0", "A\xd0"},
        {"\xed\xa0\x80q", "\xed\xa0\x80Q"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(UnicodeUpperText(c.input), c.expected) << c.input;
}
