// The text of an SQL file given on the command line: byte-order marks, UTF-8
// without one, and 8-bit files in the system's code page.
#include "app/UDBConvertCmdLineProcessor.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(ScriptFile, EncodingsAreRecognised) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBFinsert 'caf\xC3\xA9';", "insert 'café';"},
        {std::string("\xFF\xFEi\0'\0\xE9\0'\0", 10), "i'é'"},
        {std::string("\xFE\xFF\0i\0'\0\xE9\0'", 10), "i'é'"},
        {"insert 'caf\xC3\xA9 \xD0\x9C\xD0\xB8\xD1\x80';", "insert 'café Мир';"},
        {"insert 'caf\xE9';", "insert 'café';"},  // cp1252
        {"insert 'A\xC3';", "insert 'AÃ';"},      // cut UTF-8 sequence: 8-bit
        {"plain ascii;", "plain ascii;"},
        {"", ""},
    };
    bmtest::TempDir dir;
    for (const Case& c : cases) {
        bmtest::WriteFile(dir.file("s.sql"), c.bytes);
        EXPECT_EQ(ReadScriptFile(dir.file("s.sql")), c.text) << c.text;
    }
    EXPECT_THROW(ReadScriptFile(dir.file("missing.sql")), std::runtime_error);
}
