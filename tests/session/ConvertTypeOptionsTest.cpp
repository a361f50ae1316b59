/*
 * Checks how TConvertTypeOptions splits a convert type such as TableSetToTable into source and
 * destination item types and classes it as 1-to-1, N-to-1 or N-to-N, how Clone completes empty
 * item types, and how the session section and convert type are read from a file by its contents.
 */
#include "session/UConvertTypeOptions.h"
#include "SessionTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using sessiontest::Lines;

TEST(ConvertTypeOptions, TypesAndShapesOfTheFourConvertTypes) {
    struct Case {
        const char* convertType;
        const char* source;
        const char* dest;
        bool is1To1, isNTo1, isNToN;
    };
    // TableToTableSet fits none of the three shapes.
    const Case cases[] = {
        {"TableToTable", "Table", "Table", true, false, false},
        {"QueryToTable", "Query", "Table", true, false, false},
        {"TableSetToTable", "TableSet", "Table", false, true, false},
        {"TableSetToTableSet", "TableSet", "TableSet", false, false, true},
        {"TableToTableSet", "Table", "TableSet", false, false, false},
    };
    for (const Case& c : cases) {
        auto o = TConvertTypeOptions::FromConvertType(c.convertType);
        EXPECT_EQ(o->SourceType, c.source) << c.convertType;
        EXPECT_EQ(o->DestType, c.dest) << c.convertType;
        EXPECT_EQ(o->SourceStoreType, "");
        EXPECT_EQ(o->Is1To1(), c.is1To1) << c.convertType;
        EXPECT_EQ(o->IsNTo1(), c.isNTo1) << c.convertType;
        EXPECT_EQ(o->IsNToN(), c.isNToN) << c.convertType;
    }
    // ItemTypeOf drops a trailing Set, and other types pass through unchanged.
    EXPECT_EQ(TConvertTypeOptions::ItemTypeOf("TableSet"), "Table");
    EXPECT_EQ(TConvertTypeOptions::ItemTypeOf("Query"), "Query");
    EXPECT_EQ(TConvertTypeOptions::FromConvertType("TableSetToTable")->Describe(),
              "ConvertType: TableSetToTable, SourceType: TableSet, DestType: Table, SourceStoreType: ");
    // An empty convert type yields options with empty item types, not a null pointer.
    auto none = TConvertTypeOptions::FromConvertType("");
    EXPECT_EQ(none->SourceType, "");
    EXPECT_EQ(none->DestType, "");
}

TEST(ConvertTypeOptions, CloneFillsEmptyItemTypesFromTheConvertType) {
    TConvertTypeOptions o;
    o.ConvertType = "QueryToTable";
    o.SourceStoreType = "x";
    auto c = o.Clone();
    EXPECT_EQ(c->SourceType, "Query");
    EXPECT_EQ(c->DestType, "Table");
    EXPECT_EQ(c->SourceStoreType, "x");
    // Clone keeps an item type that is already set.
    o.SourceType = "Table";
    EXPECT_EQ(o.Clone()->SourceType, "Table");
}

TEST(ConvertTypeOptions, RecognisesTheSessionSectionByContent) {
    bmtest::TempDir dir;
    const std::string f = dir.file("s.txt");
    struct Case {
        std::string text;
        std::string section;  // "" when not recognised
        std::string convertType;
    };
    const std::string keys = Lines({"ConvertType=TableToTable", "SourceType=Table", "DestType=Table"});
    // A matched section comes back in its canonical spelling, e.g. LOAD as Load. The convert type
    // is reported only when that section holds ConvertType, SourceType and DestType, and Unload is
    // chosen even though the Export section before it holds the keys.
    const Case cases[] = {
        {"[Load]\r\n" + keys, "Load", "TableToTable"},
        {"[LOAD]\r\n" + keys, "Load", "TableToTable"},
        {"[Convert]\r\n" + keys, "Convert", "TableToTable"},
        // "[load]" is looked for before "[convert]", wherever it stands.
        {"[Convert]\r\n" + keys + "[Load]\r\nX=1\r\n", "Load", ""},
        {"[Export]\r\n" + keys + "[Unload]\r\nX=1\r\n", "Unload", ""},
        {"[Import]\r\n" + keys, "Import", "TableToTable"},
        {"[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\n", "Load", ""},
        {"[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Ta", "Load", "TableToTable"},
        {"[Other]\r\n" + keys, "", ""},
        {std::string("\x00\x01\xff[Lo", 6), "", ""},
        {"", "", ""},
    };
    // FindSessionSection gives an empty text when no known section header is found, including for
    // binary bytes and an empty file.
    for (const Case& c : cases) {
        bmtest::WriteFile(f, c.text);
        EXPECT_EQ(TConvertTypeOptions::FindSessionSection(f), c.section) << c.text;
        auto o = TConvertTypeOptions::FromSessionFile(f);
        // o is null for a file that is not recognised, so the expectation compares an empty text
        // in that case.
        EXPECT_EQ(o ? o->ConvertType : "", c.convertType) << c.text;
    }
    // A truncated value still counts when both item types are present.
    bmtest::WriteFile(f, "[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Ta");
    EXPECT_EQ(TConvertTypeOptions::FromSessionFile(f)->DestType, "Ta");
    // A file that does not exist and a folder both yield null.
    EXPECT_EQ(TConvertTypeOptions::FromSessionFile(dir.file("missing.uld")), nullptr);
    EXPECT_EQ(TConvertTypeOptions::FromSessionFile(dir.path().string()), nullptr);
}
