// Password scrambling: vectors computed independently with python3-
// cryptography (DES-ECB as three-key DES with equal keys, key from the MD5 of
// the pass phrase's UTF-16LE bytes), round trips, the error texts, and the
// pass phrase taken from config.ini.
#include "core/UDBImportSettings.h"
#include "db/UCryptUtil.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(CryptUtil, KnownVectorsOfTheShippedPassPhrase) {
    EXPECT_EQ(PassPhraseKeyText("58213").substr(0, 8), "03A61E7E");
    const std::pair<const char*, const char*> cases[] = {
        {"secret", "9fd32ec040940491"},
        {"Passwort12345678", "18d865c9613d283708edc65739442d7b"},
        {"pässword", "4a44e96b429578a0"},  // ä stored as its Latin-1 byte
    };
    for (const auto& [clear, scrambled] : cases) {
        EXPECT_EQ(EncryptPassword(clear, "58213"), scrambled) << clear;
        EXPECT_EQ(DecryptPassword(scrambled, "58213"), clear) << clear;
        EXPECT_EQ(DecryptPassword(std::string(scrambled) + "7", "58213"), clear) << "odd digit ignored";
    }
    EXPECT_EQ(DecryptPassword("9FD32EC040940491", "58213"), "secret");
}

TEST(CryptUtil, EdgeCases) {
    EXPECT_EQ(EncryptPassword("", "58213"), "");
    EXPECT_EQ(DecryptPassword("", "58213"), "");
    EXPECT_THROW(
        {
            try {
                EncryptPassword(std::string("ab\0", 3), "58213");
            } catch (const std::exception& e) {
                EXPECT_STREQ(e.what(), "Error: the last char is NULL char.");
                throw;
            }
        },
        std::exception);
    try {
        DecryptPassword("zz", "58213");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Error: not a Hex String");
    }
    // Characters above code 255 keep their low byte only: U+0441 becomes 0x41 "A".
    EXPECT_EQ(DecryptPassword(EncryptPassword("x\xd1\x81y", "58213"), "58213"), "xAy");
    // A trailing partial block is ignored.
    EXPECT_EQ(DecryptPassword("9fd32ec040940491aabb", "58213"), "secret");
    EXPECT_NE(EncryptPassword("secret", "11111"), EncryptPassword("secret", "58213"));
}

TEST(CryptUtil, PassPhraseComesFromConfigIni) {
    bmtest::TempDir dir;
    const std::string ini = dir.file("config.ini");
    TDBImportSettings& s = TDBImportSettings::Instance();
    s.Load(ini);  // absent file: the shipped default
    EXPECT_EQ(s.PassPhrase, TDBImportSettings::DefaultPassPhrase);
    EXPECT_EQ(EncryptPassword("secret"), "9fd32ec040940491");
    bmtest::WriteFile(ini, "[Logon]\nPassPhrase=11111\n");
    s.Load(ini);
    EXPECT_EQ(s.PassPhrase, "11111");
    EXPECT_EQ(EncryptPassword("secret"), EncryptPassword("secret", "11111"));
    EXPECT_EQ(DecryptPassword(EncryptPassword("secret")), "secret");
    s.Load("");
    EXPECT_EQ(s.PassPhrase, TDBImportSettings::DefaultPassPhrase);
}

}  // namespace
