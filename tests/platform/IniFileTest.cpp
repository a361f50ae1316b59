/*
 * Exercises TIniFile, which reads and edits INI files with section and key names matched
 * regardless of case, and TMyIniFile, which keeps values far longer than TIniFile reads back.
 * Writes change the file in place: a value is replaced on its own line, a new key goes after its
 * section's last entry and a new section at the end, while comments, blank lines and the file's
 * line endings stay.
 */
#include "core/UMyIniFile.h"
#include "platform/UIniFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

using bmtest::ReadFile;
using bmtest::TempDir;
using bmtest::WriteFile;

TEST(IniFile, WritesUpdateInPlaceAndKeepEverythingElse) {
    TempDir dir;
    const std::string f = dir.file("s.uld");
    WriteFile(f, "; a comment someone wrote\r\n"
                 "[Load]\r\n"
                 "ConvertType=TableToTable\r\n"
                 "Other = kept\r\n"
                 "\r\n"
                 "[SourceDB]\r\n"
                 "Database=/data\r\n");
    TIniFile ini(f);
    // The key keeps its stored spelling ConvertType; only the part after the equals sign changes.
    ini.WriteString("LOAD", "converttype", "QueryToTable");  // existing key: value replaced in place
    ini.WriteString("load", "NewKey", "n");                  // missing key: end of its section
    ini.WriteString("TargetDB", "Server", "db:1521:ORCL");   // missing section: end of file
    EXPECT_EQ(ReadFile(f), "; a comment someone wrote\r\n"
                           "[Load]\r\n"
                           "ConvertType=QueryToTable\r\n"
                           "Other = kept\r\n"
                           "NewKey=n\r\n"
                           "\r\n"
                           "[SourceDB]\r\n"
                           "Database=/data\r\n"
                           "[TargetDB]\r\n"
                           "Server=db:1521:ORCL\r\n");
}

TEST(IniFile, KeepsUnixLineEndingsAndCreatesMissingFiles) {
    TempDir dir;
    const std::string unix = dir.file("u.ini");
    WriteFile(unix, "[A]\nx=1\n");
    // A file with LF endings gets LF for the added line, while a file created from nothing gets
    // CRLF.
    TIniFile(unix).WriteInteger("A", "y", 2);
    EXPECT_EQ(ReadFile(unix), "[A]\nx=1\ny=2\n");

    const std::string fresh = dir.file("new.ini");
    TIniFile(fresh).WriteBool("S", "Flag", true);
    EXPECT_EQ(ReadFile(fresh), "[S]\r\nFlag=1\r\n");
}

TEST(IniFile, ReadRules) {
    TempDir dir;
    const std::string f = dir.file("r.ini");
    WriteFile(f, "[Opts]\n"
                 "Dq=  \"quoted value\"  \n"
                 "Sq='single'\n"
                 "Inner=a\"b\"c\n"
                 "Hex=0x1F\n"
                 "Neg=-12\n"
                 "Junk=12abc\n"
                 "MapColumns=True\n"
                 "MapRows=1\n"
                 "Zero=0\n");
    TIniFile ini(f);
    // Blanks around the value are trimmed, then a surrounding pair of double or single quotes is
    // dropped; quotes inside the value stay.
    EXPECT_EQ(ini.ReadString("opts", "DQ", ""), "quoted value");
    EXPECT_EQ(ini.ReadString("Opts", "Sq", ""), "single");
    EXPECT_EQ(ini.ReadString("Opts", "Inner", ""), "a\"b\"c");
    EXPECT_EQ(ini.ReadString("Opts", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("NoSection", "Dq", "d"), "d");
    // Integers accept a 0x hex prefix and a minus sign; 12abc is rejected whole and yields the
    // default 7, not 12.
    EXPECT_EQ(ini.ReadInteger("Opts", "Hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("Opts", "Neg", 0), -12);
    EXPECT_EQ(ini.ReadInteger("Opts", "Junk", 7), 7);
    EXPECT_FALSE(ini.ReadBool("Opts", "MapColumns", false));  // "True" is no integer: the default
    EXPECT_TRUE(ini.ReadBool("Opts", "MapColumns", true));
    // 1 reads as true and 0 as false, whatever default is passed.
    EXPECT_TRUE(ini.ReadBool("Opts", "MapRows", false));
    EXPECT_FALSE(ini.ReadBool("Opts", "Zero", true));
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"Opts"});
    EXPECT_TRUE(ini.SectionExists("OPTS"));
}

TEST(IniFile, LongValuesSurviveOnlyThroughTheLongReader) {
    TempDir dir;
    const std::string f = dir.file("long.ulq");
    const std::string sql(300000, 'x');
    TMyIniFile(f).WriteString("Load", "SQL", sql);
    EXPECT_EQ(TMyIniFile(f).ReadString("Load", "SQL", ""), sql);
    // The same file read through TIniFile yields just the first 2047 characters.
    EXPECT_EQ(TIniFile(f).ReadString("Load", "SQL", "").size(), 2047u);
    const std::string tooLong(307300, 'y');
    TMyIniFile(f).WriteString("Load", "SQL", tooLong);
    // 307300 characters are written, but the value read back stops at 307200.
    EXPECT_EQ(TMyIniFile(f).ReadString("Load", "SQL", "").size(), 307200u);
}

TEST(IniFile, FailedWriteNamesTheFileAndLeavesItIntact) {
    if (geteuid() == 0) {
        // root ignores folder permissions: use a path under a regular file instead
        TempDir dir;
        const std::string blocker = dir.file("file");
        WriteFile(blocker, "x");
        // The parent of s.ini is a regular file, so the write fails even for root, and the message
        // names the full path.
        TIniFile ini(blocker + "/s.ini");
        try {
            ini.WriteString("A", "b", "c");
            FAIL() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + blocker + "/s.ini");
        }
        return;
    }
    TempDir dir;
    const std::string f = dir.file("s.ini");
    WriteFile(f, "[A]\nb=old\n");
    // Only the folder loses write permission; the file itself stays writable, yet the write throws
    // and the old contents survive.
    chmod(dir.path().c_str(), 0500);
    EXPECT_THROW(TIniFile(f).WriteString("A", "b", "new"), std::runtime_error);
    chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(ReadFile(f), "[A]\nb=old\n");
}

TEST(IniFile, ChangesOnDiskAreSeenAtOnceThoughTheFileIsParsedOnce) {
    // Rewritten in place with the same size, by another program and by the
    // class itself: every read sees the current contents.
    bmtest::TempDir dir;
    const std::string f = dir.file("s.ini");
    TIniFile ini(f);
    for (int i = 0; i < 50; ++i) {
        const std::string v = std::to_string(i % 10);
        {
            // From the second pass on, the file is overwritten from its start with text of the
            // same length, so only the Key digit changes, e.g. Key=0 becomes Key=1, and the Other
            // line the class wrote stays after it.
            std::FILE* out = std::fopen(f.c_str(), i == 0 ? "wb" : "r+b");
            ASSERT_NE(out, nullptr);
            const std::string text = "[Load]\r\nKey=" + v + "\r\n";
            std::fwrite(text.data(), 1, text.size(), out);
            std::fclose(out);
        }
        EXPECT_EQ(ini.ReadString("Load", "Key", ""), v);
        EXPECT_EQ(TIniFile(f).ReadString("load", "KEY", ""), v);
        ini.WriteString("Load", "Other", v);
        EXPECT_EQ(ini.ReadString("Load", "Other", ""), v);
    }
    // Many keys of one big file, the first occurrence of a key counting.
    std::string text = "[A]\r\n";
    // Builds keys K0 to K19999, each holding seven times its number, then repeats K5 at the end
    // with another value.
    for (int k = 0; k < 20000; ++k) text += "K" + std::to_string(k) + "=" + std::to_string(k * 7) + "\r\n";
    text += "K5=dup\r\n";
    bmtest::WriteFile(f, text);
    // Samples every 997th key, k0 up to k19940, 21 lookups in all, with a lower-case k to show
    // that keys match regardless of case.
    for (int k = 0; k < 20000; k += 997) EXPECT_EQ(ini.ReadInteger("A", "k" + std::to_string(k), -1), k * 7);
    EXPECT_EQ(ini.ReadString("A", "K5", ""), "35");
    // ReadSection counts the repeated K5 line as well: 20000 keys plus one.
    EXPECT_EQ(ini.ReadSection("A").size(), 20001u);
}
