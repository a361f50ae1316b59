// NDX and NTX files read: a dBase III table of python3-dbf with index files
// built from their documented layouts, several levels deep (tests/dbf/
// ndx_ntx_fixture.py), walked in key order against the order the builder
// sorted them in and against Debian's XBase::Index, searched by each key,
// each key recomputed from its record; which files a table takes; damaged
// files refused with the reason.
#include "dbf/UDBFDBase.h"
#include "dbf/UDBFSingleTagIndexes.h"
#include "dbf/UDBFTableFactory.h"
#include "dbf/UDBFWarnings.h"
#include "dbf/UNDXFile.h"
#include "dbf/UNTXFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// True when the shell command exits with status 0. It checks for python3-dbf and the perl module
// before either is used.
bool Have(const char* check) { return std::system(check) == 0; }

struct TExpectedEntry {
    uint32_t RecNo;
    std::string KeyHex;
};

// Each line holds a record number, a tab, the key in hex, and optionally more after a second tab.
// A missing second tab takes the rest of the line. Lines are kept in file order, which is the
// builder's key order.
std::vector<TExpectedEntry> ReadExpected(const std::string& file) {
    std::istringstream in(bmtest::ReadFile(file));
    std::vector<TExpectedEntry> out;
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
        out.push_back({uint32_t(std::stoul(line.substr(0, tab))), line.substr(tab + 1, tab2 - tab - 1)});
    }
    return out;
}

// (record number, key) per entry as XBase::Index lists them.
std::vector<std::pair<uint32_t, std::string>> PerlEntries(const std::string& file, char type) {
    // Runs the perl helper with the key type as T=C or T=N. stderr is merged, so lines without a
    // tab, such as messages, are dropped.
    std::istringstream in(bmtest::CommandOutput("perl '" + bmtest::SourceDir() + "/tests/dbf/xbase_index_dump.pl' '" +
                                                file + "' 'T=" + std::string(1, type) + "' 2>&1"));
    std::vector<std::pair<uint32_t, std::string>> out;
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        out.emplace_back(uint32_t(std::stoul(line.substr(0, tab))), line.substr(tab + 1));
    }
    return out;
}

// Drops trailing blanks and zero bytes, so keys padded differently by the two readers compare
// equal.
std::string RTrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
    return s;
}

// Each test gets a fresh temporary folder, written by the fixture script given 300, holding
// people.dbf and its index files. The table is opened read-only.
class SingleTagIndexes : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Have("/usr/bin/python3 -c 'import dbf' > /dev/null 2>&1"))
            GTEST_SKIP() << "python3-dbf is needed to write the table";
        const std::string cmd = "/usr/bin/python3 '" + bmtest::SourceDir() + "/tests/dbf/ndx_ntx_fixture.py' make '" +
                                Dir.path().string() + "' 300";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        Table = OpenDBFTable(Dir.path().string(), "people.dbf", dfAuto, dpDefault, cmReadOnly);
        Table->Open();
    }
    // A name ending in .ndx opens as NDX, and any other name as NTX. An exception from Open
    // reaches the caller.
    std::unique_ptr<TDBFIndexFile> Open(const std::string& name) {
        std::unique_ptr<TDBFIndexFile> f;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".ndx")
            f = std::make_unique<TNDXFile>(*Table, Dir.file(name));
        else f = std::make_unique<TNTXFile>(*Table, Dir.file(name));
        f->Open();
        return f;
    }
    bmtest::TempDir Dir;
    std::unique_ptr<TDBFDBase> Table;
};

}  // namespace

TEST_F(SingleTagIndexes, EveryEntryInKeyOrderAsTheBuilderAndXBaseIndexHaveIt) {
    const bool perl = Have("perl -MXBase::Index -e 1 > /dev/null 2>&1");
    struct Case {
        const char* file;
        char keyType;  // as our reader sees it
        const char* expression;
        bool single;  // the key is one field
    };
    const Case cases[] = {
        {"people.ndx", 'C', "name", true}, {"amount.ndx", 'N', "AMOUNT", true},
        {"born.ndx", 'D', "born", true},   {"upper.ndx", 'C', "UPPER(CITY)", false},
        {"people.ntx", 'C', "NAME", true}, {"amount.ntx", 'N', "amount", true},
        {"born.ntx", 'D', "BORN", true},
    };
    int entries = 0, searches = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto index = Open(c.file);
        ASSERT_EQ(index->GetIndexCount(), 1);
        // The tag name is the file stem in capitals.
        EXPECT_EQ(index->GetIndexName(0), fs::path(c.file).stem().string() == "people"   ? "PEOPLE"
                                          : fs::path(c.file).stem().string() == "amount" ? "AMOUNT"
                                          : fs::path(c.file).stem().string() == "born"   ? "BORN"
                                                                                         : "UPPER");
        EXPECT_EQ(index->Tag(0).Expression, c.expression);
        EXPECT_EQ(index->GetIndexKeyType(0), c.keyType);
        // PrepareError is printed when the key expression could not be prepared.
        EXPECT_TRUE(index->GetIndexIsValid(0)) << index->Tag(0).PrepareError;
        // Only single-field keys report a field name, so UPPER(CITY) must report none.
        EXPECT_EQ(!index->GetIndexExpressionFieldName(0).empty(), c.single);
        const std::vector<TDBFIndexEntry> ours = index->AllEntries(0);
        const std::vector<TExpectedEntry> expected = ReadExpected(Dir.file(std::string(c.file) + ".expected"));
        ASSERT_EQ(ours.size(), expected.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i].RecNo, expected[i].RecNo) << "entry " << i;
            EXPECT_EQ(bmtest::Hex(ours[i].Key), expected[i].KeyHex) << "entry " << i;
            // The key its record gives.
            Table->SetRecno(int(ours[i].RecNo) - 1);
            ASSERT_TRUE(Table->ReadRecord());
            EXPECT_EQ(bmtest::Hex(index->RecordKey(0)), bmtest::Hex(ours[i].Key)) << "record " << ours[i].RecNo;
            ++entries;
        }
        if (perl) {
            // Every key that is not character, dates included, is read by the perl side as
            // numeric.
            const auto theirs = PerlEntries(Dir.file(c.file), c.keyType == 'C' ? 'C' : 'N');
            ASSERT_EQ(theirs.size(), ours.size());
            for (size_t i = 0; i < ours.size(); ++i) {
                EXPECT_EQ(theirs[i].first, ours[i].RecNo) << "entry " << i;
                // Keys are compared only for plain character keys. upper.ndx has only its record
                // numbers held against each other.
                if (c.keyType == 'C' && std::string(c.file) != "upper.ndx") {
                    EXPECT_EQ(RTrim(theirs[i].second), RTrim(ours[i].Key)) << "entry " << i;
                }
            }
        }
        // A search by each key lands on its first entry; one between keys
        // on the next key.
        for (size_t i = 0; i < ours.size(); ++i) {
            if (i > 0) {
                // Walk order must never go down by CompareKeys.
                EXPECT_LE(index->CompareKeys(0, ours[i - 1].Key, ours[i].Key), 0) << "entry " << i;
            }
            // Among equal keys only the first is searched, and FindFirstEntry and FindLastEntry
            // must then span the whole run.
            if (i > 0 && index->CompareKeys(0, ours[i - 1].Key, ours[i].Key) == 0) continue;
            bool found = false;
            TDBFIndexPosition pos = index->FindFirstEntry(0, ours[i].Key, found);
            EXPECT_TRUE(found) << "entry " << i;
            // The position found may sit just before an entry instead of on one; one step forward
            // must then reach it.
            if (!index->AtEntry(pos, 0)) {
                ASSERT_TRUE(index->IncEntryNo(pos, 0));
            }
            EXPECT_EQ(index->EntryAt(pos, 0).RecNo, ours[i].RecNo) << "entry " << i;
            TDBFIndexPosition last = index->FindLastEntry(0, ours[i].Key, found);
            size_t j = i;
            while (j + 1 < ours.size() && index->CompareKeys(0, ours[j + 1].Key, ours[i].Key) == 0) ++j;
            EXPECT_EQ(index->EntryAt(last, 0).RecNo, ours[j].RecNo) << "entry " << i;
            ++searches;
        }
        // Ranges: every entry between two keys, in order.
        if (ours.size() > 20) {
            // The bounds are the 6th entry's key and the key 6th from the end, both inclusive. The
            // wanted list filters the walk, so it is in key order.
            const std::string low = ours[5].Key, high = ours[ours.size() - 6].Key;
            std::vector<uint32_t> want;
            for (const auto& e : ours)
                if (index->CompareKeys(0, e.Key, low) >= 0 && index->CompareKeys(0, e.Key, high) <= 0)
                    want.push_back(e.RecNo);
            EXPECT_EQ(index->RecordsInRange(0, &low, true, &high, true), want);
        }
    }
    std::printf("entries compared %d, searches %d%s\n", entries, searches,
                perl ? "" : " (XBase::Index is not installed: its side was not compared)");
}

// Positive values come out as zero-padded digits of the field's length and decimals; negative
// values give the keys listed here instead of digits. A value whose digits do not fit throws.
TEST_F(SingleTagIndexes, NumberKeysAsClipperWritesThem) {
    struct Case {
        double value;
        int length, decimals;
        const char* key;
    };
    const Case cases[] = {
        {12.5, 8, 2, "00012.50"}, {0, 6, 2, "000.00"},     {-12.5, 8, 2, ",,,+*.',"},
        {-3, 6, 2, ",,).,,"},     {-0.01, 6, 2, ",,,.,+"}, {123456, 6, 0, "123456"},
    };
    for (const Case& c : cases) EXPECT_EQ(NTXNumberKey(c.value, c.length, c.decimals), c.key) << c.value;
    // 1234567 needs seven digits in a six-byte key with no decimals, so it is refused.
    EXPECT_THROW(NTXNumberKey(1234567, 6, 0), std::runtime_error);
    // Bytewise order is numeric order.
    const double values[] = {-100, -99.07, -12.5, -3, -0.01, 0, 0.01, 3, 12.5, 99.99};
    for (size_t i = 1; i < std::size(values); ++i)
        EXPECT_LT(NTXNumberKey(values[i - 1], 8, 2), NTXNumberKey(values[i], 8, 2)) << values[i];
}

// The list mixes spaces, case, both separators, an empty item, a path, another format and a
// missing file.
TEST_F(SingleTagIndexes, ATableTakesItsOwnFilesAndTheListedOnesOnItsFields) {
    std::vector<std::string> warnings;
    auto old = SetDBFWarningHandler([&](const std::string& w) { warnings.push_back(w); });
    const auto files = OpenSingleTagIndexFiles(
        *Table, SplitDBFIndexFileList(" AMOUNT.NDX; born.ntx ,other.ntx;upper.ndx;;../people.ndx;people.cdx;gone.ndx"));
    SetDBFWarningHandler(old);
    std::vector<std::string> names;
    for (const auto& f : files) names.push_back(fs::path(f->FileName()).filename().string());
    // Its own files first, then the listed ones; other.ntx names a field
    // the table does not have and belongs to another table.
    EXPECT_EQ(names, (std::vector<std::string>{"people.ndx", "people.ntx", "amount.ndx", "born.ntx", "upper.ndx"}));
    // Exactly three warnings, one each for ../people.ndx, people.cdx and gone.ndx. other.ntx is
    // left out without a warning, and people.ndx appears only once.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find("without a folder part"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("only NDX and NTX files"), std::string::npos) << warnings[1];
    EXPECT_NE(warnings[2].find("gone.ndx of the connection's list is not in the folder"), std::string::npos)
        << warnings[2];
}

TEST_F(SingleTagIndexes, DamagedFilesAreRefusedWithTheReason) {
    const std::string good = bmtest::ReadFile(Dir.file("people.ntx"));
    struct Case {
        const char* file;
        size_t offset;
        std::string bytes;
        const char* reason;
    };
    // Each case overwrites bytes at an offset and expects both the reason and the file name in the
    // error, whether Open or the walk throws it.
    const Case cases[] = {
        {"people.ntx", 0, std::string("\x09\x00", 2), "signature 9 is not 3 or 6"},
        {"people.ntx", 4, std::string("\x10\x00\x00\x00", 4), "is not a page"},
        {"people.ntx", 14, std::string("\x00\x00", 2), "out of range"},
        {"people.ndx", 12, std::string("\x00\x00", 2), "out of range"},
        {"amount.ndx", 12, std::string("\x0a\x00", 2), "out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.offset));
        const std::string original = bmtest::ReadFile(Dir.file(c.file));
        std::string bytes = original;
        bytes.replace(c.offset, c.bytes.size(), c.bytes);
        bmtest::WriteFile(Dir.file(c.file), bytes);
        try {
            auto index = Open(c.file);
            index->AllEntries(0);
            ADD_FAILURE() << "read without complaint";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
        }
        // The file is restored so the next case starts from the good bytes.
        bmtest::WriteFile(Dir.file(c.file), original);
    }
    // A page whose entry count exceeds what fits, found while walking.
    std::string bytes = good;
    // Takes the offset from the low three bytes at positions 4 to 6, little-endian, and overwrites
    // the first byte of that page.
    const uint32_t root = uint8_t(good[4]) | uint8_t(good[5]) << 8 | uint8_t(good[6]) << 16;
    bytes[root] = char(0x7F);
    bmtest::WriteFile(Dir.file("people.ntx"), bytes);
    // Opening must succeed here, because the damage is only found once the walk reaches the page.
    auto index = Open("people.ntx");
    try {
        index->AllEntries(0);
        ADD_FAILURE() << "walked a damaged page";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("holds more keys than fit"), std::string::npos) << e.what();
    }
}

// The NDX files of the sample folder (written by another xBase library)
// read as XBase::Index reads them: record numbers and keys in order.
TEST(SingleTagSamples, SampleNdxFilesMatchTheIndependentReader) {
    BM_REQUIRE_SHARED();
    const std::string folder = bmtest::SharedDir() + "/dbf-samples/files/kbohling+xBaseJ/core/testfiles";
    auto table = OpenDBFTable(folder, "class.DBF", dfAuto, dpDefault, cmReadOnly);
    table->Open();
    const bool perl = Have("perl -MXBase::Index -e 1 > /dev/null 2>&1");
    struct Case {
        const char* file;
        const char* expression;
        std::vector<uint32_t> recNos;
    };
    // TchrClass.ndx orders by the concatenated key, so its record order 1,4,2,3 differs from that
    // of classId.ndx.
    const Case cases[] = {
        {"classId.ndx", "classId", {1, 2, 3, 4}},
        {"TchrClass.ndx", "teacherID+classId", {1, 4, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TNDXFile index(*table, folder + "/" + c.file);
        index.Open();
        EXPECT_EQ(index.Tag(0).Expression, c.expression);
        EXPECT_TRUE(index.GetIndexIsValid(0)) << index.Tag(0).PrepareError;
        const auto ours = index.AllEntries(0);
        std::vector<uint32_t> recNos;
        for (const auto& e : ours) recNos.push_back(e.RecNo);
        EXPECT_EQ(recNos, c.recNos);
        // Without the perl module, only this reader's record order is checked.
        if (!perl) continue;
        const auto theirs = PerlEntries(folder + "/" + c.file, 'C');
        ASSERT_EQ(theirs.size(), ours.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(theirs[i].first, ours[i].RecNo);
            EXPECT_EQ(RTrim(theirs[i].second), RTrim(ours[i].Key));
        }
    }
}
