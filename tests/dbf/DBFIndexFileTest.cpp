// Index files read: key encodings against hand-worked bytes, and every tag
// of the real indexed sample tables walked in key order against Debian's
// XBase::Index (record numbers and text keys entry by entry), searched by
// each of its keys, and each entry's key recomputed from its record.
#include "dbf/UCDXFile.h"
#include "dbf/UDBFDBase.h"
#include "dbf/UDBFTableFactory.h"
#include "dbf/UMDXFile.h"
#include "support/TestSupport.h"
#include "XBaseIndexDump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Returns a copy with every byte lowered through the C locale, so extension and stem checks ignore
// case; the casts keep bytes above 127 from reaching tolower as negative values.
std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

using dbftest::PerlDump;
using dbftest::PerlXBaseIndexPresent;
using dbftest::RTrim;
using dbftest::TPerlTag;

// The table file beside an index file (same stem, any case of ".dbf").
std::string TableOf(const fs::path& index) {
    // Scans only the index's own directory. The first entry whose stem and extension match
    // case-insensitively wins. An empty result tells the caller that no table was found.
    for (const auto& e : fs::directory_iterator(index.parent_path()))
        if (Lower(e.path().stem().string()) == Lower(index.stem().string()) &&
            Lower(e.path().extension().string()) == ".dbf")
            return e.path().string();
    return "";
}

}  // namespace

TEST(DBFIndexKeys, MdxPackedDecimal) {
    const std::string k = MDXDecimalKey("123.45");
    // These first two bytes are checked as given values; the digits themselves follow from the
    // third byte on.
    EXPECT_EQ(static_cast<unsigned char>(k[0]), 55);
    EXPECT_EQ(static_cast<unsigned char>(k[1]), 0x15);
    // The ten remaining bytes hold the digits of 123.45 two to a byte, left-aligned and padded
    // with zeros, so the key is 12 bytes long in all.
    EXPECT_EQ(bmtest::Hex(k.substr(2)), "12345000000000000000");
    EXPECT_EQ(static_cast<unsigned char>(MDXDecimalKey("-7")[1]), 0x80 + 4 + 1);
    // Ordering by value, whatever the digits' layout.
    const char* ordered[] = {"-1000", "-12.5", "-12", "-0.5", "0", "0.001", "0.5", "1", "9.99", "10", "12.5", "1000"};
    // Each neighbouring pair must compare as less, and each value must compare equal to itself.
    // Negative, fractional and multi-digit values are mixed so that ordering cannot come from
    // digit layout alone.
    for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
        SCOPED_TRACE(ordered[i]);
        EXPECT_EQ(MDXCompareDecimalKeys(MDXDecimalKey(ordered[i]), MDXDecimalKey(ordered[i + 1])), -1);
        EXPECT_EQ(MDXCompareDecimalKeys(MDXDecimalKey(ordered[i]), MDXDecimalKey(ordered[i])), 0);
    }
    // Trailing zeros after the point and leading zeros before the digits must not change the key's
    // value.
    EXPECT_EQ(MDXCompareDecimalKeys(MDXDecimalKey("12.50"), MDXDecimalKey("12.5")), 0);
    EXPECT_EQ(MDXCompareDecimalKeys(MDXDecimalKey("007"), MDXDecimalKey("7")), 0);
}

TEST(DBFIndexKeys, SortableDoublesOrderBytewise) {
    const double values[] = {-1e300, -2.5, -1, -1e-300, 0, 1e-300, 1, 2.5, 2451545, 1e300};
    // Each encoding must be strictly smaller than the next, as compared by std::string, and must
    // decode back to exactly the same double.
    for (size_t i = 0; i + 1 < std::size(values); ++i) {
        SCOPED_TRACE(values[i]);
        EXPECT_LT(DBFSortableDouble(values[i]), DBFSortableDouble(values[i + 1]));
        EXPECT_EQ(DBFDoubleOfSortable(DBFSortableDouble(values[i])), values[i]);
    }
    // Zero encodes as 0x80 followed by seven zero bytes, so negatives fall below it and positives
    // above it.
    EXPECT_EQ(bmtest::Hex(DBFSortableDouble(0)), "8000000000000000");
    // 2000-01-01 is day 36526 after 1899-12-30: Julian day 2 451 545.
    EXPECT_EQ(DBFJulianDay(36526), 2451545.0);
}

TEST(DBFIndexFiles, SampleTagsMatchTheIndependentReader) {
    // Needs the shared sample tree and the Perl reader; without the reader the test is skipped
    // rather than failed.
    BM_REQUIRE_SHARED();
    if (!PerlXBaseIndexPresent()) GTEST_SKIP() << "Debian's libdbd-xbase-perl (XBase::Index) is not installed";
    const fs::path root = fs::path(bmtest::SharedDir()) / "dbf-samples" / "files";
    // Counters are printed at the end; filesRead and tagsCompared also set the pass thresholds.
    int filesRead = 0, tagsCompared = 0, entriesCompared = 0, keysRecomputed = 0, searches = 0;
    std::vector<std::string> notes;
    std::string keyTypes;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string ext = Lower(e.path().extension().string());
        // Only .mdx and .cdx files in any case are considered. Index files with no table beside
        // them are skipped.
        if (!e.is_regular_file() || (ext != ".mdx" && ext != ".cdx")) continue;
        const std::string tablePath = TableOf(e.path());
        if (tablePath.empty()) continue;
        SCOPED_TRACE(e.path().string());
        std::unique_ptr<TDBFDBase> table;
        std::unique_ptr<TDBFIndexFile> index;
        try {
            table = OpenDBFTable(fs::path(tablePath).parent_path().string(), fs::path(tablePath).filename().string(),
                                 dfAuto, dpDefault, cmReadOnly);
            table->Open();
            // Opening the table first is required, because the structural index is found from the
            // table's header.
            index = OpenStructuralIndex(*table);
        } catch (const std::exception& ex) {
            ADD_FAILURE() << "cannot open: " << ex.what();
            continue;
        }
        // A null result with no exception means the table does not point at this file, so the file
        // is opened directly by its extension.
        if (!index) {
            // The header does not name it: read it all the same, as the file of that table.
            if (ext == ".mdx") index = std::make_unique<TMDXFile>(*table, e.path().string());
            else index = std::make_unique<TCDXFile>(*table, e.path().string());
            ASSERT_NO_THROW(index->Open());
        }
        ++filesRead;
        std::vector<std::string> specs;
        for (int t = 0; t < index->GetIndexCount(); ++t)
            specs.push_back(index->GetIndexName(t) + "=" + std::string(1, index->GetIndexKeyType(t)));
        const auto perl = PerlDump(e.path().string(), specs);
        for (int t = 0; t < index->GetIndexCount(); ++t) {
            const TDBFIndexTag& tag = index->Tag(t);
            SCOPED_TRACE("tag " + tag.Name + " (" + tag.Expression + ", type " + std::string(1, tag.KeyType) + ")");
            std::vector<TDBFIndexEntry> ours;
            ASSERT_NO_THROW(ours = index->AllEntries(t));
            auto it = perl.find(tag.Name);
            ASSERT_NE(it, perl.end());
            keyTypes += tag.KeyType;
            // A tag that XBase::Index cannot read is only noted, not compared. The order and
            // search checks below still run on our entries.
            if (!it->second.error.empty()) {
                notes.push_back(e.path().string() + " tag " + tag.Name + ": XBase::Index: " + it->second.error);
            } else {
                ++tagsCompared;
                // Sizes must match before the entry-by-entry loop indexes both vectors together.
                ASSERT_EQ(ours.size(), it->second.entries.size());
                for (size_t i = 0; i < ours.size(); ++i) {
                    EXPECT_EQ(ours[i].RecNo, it->second.entries[i].first) << "entry " << i;
                    // Text keys are compared only for non-nullable character tags. Trailing spaces
                    // are trimmed on both sides, since padding may differ between readers.
                    if (tag.KeyType == 'C' && !tag.Nullable) {
                        EXPECT_EQ(RTrim(ours[i].Key), RTrim(it->second.entries[i].second)) << "entry " << i;
                    }
                    ++entriesCompared;
                }
            }
            // Keys are in order, and a search by each key lands on its first entry.
            for (size_t i = 0; i < ours.size(); ++i) {
                if (i > 0) {
                    const int c = index->CompareKeys(t, ours[i - 1].Key, ours[i].Key);
                    // For a descending MDX tag, CompareKeys must give non-increasing results; for
                    // every other tag, non-decreasing.
                    EXPECT_TRUE(tag.Descending && dynamic_cast<TMDXFile*>(index.get()) ? c >= 0 : c <= 0)
                        << "entry " << i;
                }
                // Searches run only at the first entry of each run of equal keys, because
                // FindFirstEntry lands on a run's first entry. A later duplicate would then report
                // a different record.
                if (i == 0 || index->CompareKeys(t, ours[i - 1].Key, ours[i].Key) != 0) {
                    bool found = false;
                    TDBFIndexPosition pos = index->FindFirstEntry(t, ours[i].Key, found);
                    EXPECT_TRUE(found) << "entry " << i;
                    if (found) {
                        EXPECT_EQ(index->EntryAt(pos, t).RecNo, ours[i].RecNo) << "entry " << i;
                    }
                    ++searches;
                }
            }
            // Each entry's key is its record's key, computed in the table's code page.
            if (!index->GetIndexIsValid(t)) {
                notes.push_back(e.path().string() + " tag " + tag.Name +
                                ": expression not evaluated: " + tag.PrepareError);
                continue;
            }
            for (const auto& entry : ours) {
                // Record numbers in entries are 1-based and must lie within the table. SetRecno
                // below takes a 0-based position.
                if (entry.RecNo < 1 || int(entry.RecNo) > table->GetRecordCount()) {
                    ADD_FAILURE() << "record " << entry.RecNo << " beyond the table";
                    continue;
                }
                table->SetRecno(int(entry.RecNo) - 1);
                ASSERT_TRUE(table->ReadRecord());
                std::string key;
                try {
                    key = index->RecordKey(t);
                } catch (const std::exception& ex) {
                    notes.push_back(e.path().string() + " tag " + tag.Name + ": " + ex.what());
                    // The first evaluation failure ends recomputation for this tag, so each
                    // failing tag adds one note.
                    break;
                }
                EXPECT_EQ(bmtest::Hex(key), bmtest::Hex(entry.Key)) << "record " << entry.RecNo;
                ++keysRecomputed;
            }
        }
    }
    // Notes are printed, not failed, so that tags XBase::Index cannot read still leave a trace.
    for (const auto& n : notes) std::printf("note: %s\n", n.c_str());
    std::printf("index files %d, tags compared %d (key types %s), entries %d, searches %d, keys recomputed %d\n",
                filesRead, tagsCompared, keyTypes.c_str(), entriesCompared, searches, keysRecomputed);
    // Requiring more than five files and tags keeps an empty or unreadable sample tree from
    // passing unnoticed.
    EXPECT_GT(filesRead, 5);
    EXPECT_GT(tagsCompared, 5);
}

namespace {

// A dBase IV table with a production MDX flag and its records (NAME C(10),
// AMOUNT N(8,2), BORN D), written byte by byte.
struct TFixtureRecord {
    std::string Name;
    // Kept as text so the same string feeds both the record bytes and MDXDecimalKey.
    std::string Amount;  // decimal text
    int Y, M, D;
};

// Holds thirteen records with duplicate names (Smith three times, and "adams"/"Adams" differing
// only in case) and duplicate amounts and dates (12.50 with 1970-05-01 twice). These exercise runs
// of equal keys.
const TFixtureRecord kRecords[] = {
    {"Smith", "12.50", 1970, 5, 1},  {"adams", "-3.00", 1980, 1, 2},  {"Brown", "1000.00", 1999, 12, 31},
    {"Smith", "0.50", 2000, 1, 1},   {"Clark", "-12.25", 1960, 7, 7}, {"Young", "7.00", 2010, 3, 3},
    {"Adams", "12.50", 1970, 5, 1},  {"Evans", "0.00", 1955, 2, 28},  {"Moore", "99.99", 2020, 2, 29},
    {"Baker", "-0.75", 1990, 6, 15}, {"Smith", "12.49", 1985, 8, 8},  {"Zane", "250.00", 1975, 11, 11},
    {"Hall", "3.14", 1965, 4, 4},
};

void WriteFixtureTable(const std::string& path) {
    const int n = int(std::size(kRecords));
    // The 32-byte file header; the fields are filled in at fixed offsets below.
    std::string h(32, '\0');
    h[0] = 0x03;
    h[1] = 126;
    h[2] = 1;
    h[3] = 1;
    // The record count is stored little-endian at offset 4.
    DBFPutLE32(h.data() + 4, uint32_t(n));
    // Header length is 32 + 3 × 32 + 1 = 129: the header, three field descriptors and the 0x0D
    // terminator. It is stored little-endian at offset 8.
    const int headerLen = 32 + 3 * 32 + 1;
    h[8] = char(headerLen & 0xFF);
    h[9] = char(headerLen >> 8);
    // The record length is 27: one deletion-flag byte plus fields of 10, 8 and 8 bytes.
    h[10] = 1 + 10 + 8 + 8;
    h[28] = 0x01;
    h[29] = 0x03;  // code page 1252
    // Builds a 32-byte field descriptor with the name at offset 0, type at 11, length at 16 and
    // decimal count at 17.
    auto field = [](const char* name, char type, int len, int dec) {
        std::string d(32, '\0');
        std::memcpy(d.data(), name, std::strlen(name));
        d[11] = type;
        d[16] = char(len);
        d[17] = char(dec);
        return d;
    };
    // Field descriptors follow the header directly, then the "\r" terminator counted in headerLen.
    std::string out = h + field("NAME", 'C', 10, 0) + field("AMOUNT", 'N', 8, 2) + field("BORN", 'D', 8, 0) + "\r";
    for (const auto& r : kRecords) {
        std::string name = r.Name;
        name.resize(10, ' ');
        std::string amount = r.Amount;
        // Amounts are right-aligned in their 8 bytes, e.g. "-12.25" becomes two spaces then
        // "-12.25".
        amount.insert(0, 8 - amount.size(), ' ');
        char date[9];
        std::snprintf(date, sizeof date, "%04d%02d%02d", r.Y, r.M, r.D);
        // The leading space marks the record as not deleted.
        out += " " + name + amount + date;
    }
    // The 0x1A byte ends the data after the last record.
    out += "\x1A";
    bmtest::WriteFile(path, out);
}

struct TFixtureTag {
    std::string Name, Expression;
    char Type;
    int KeyLen;
    bool Descending;
    // Entries are already in the tag's final order; the writer only slices them into nodes.
    std::vector<std::pair<std::string, uint32_t>> Entries;  // in the tag's order
};

// An MDX file (version 2, blocks of 1024 bytes) whose tags hold the given
// entries in B-trees of at most `perNode` keys per node, so that small
// tags already have interior levels.
void WriteFixtureMdx(const std::string& path, const std::vector<TFixtureTag>& tags, int perNode) {
    // The header occupies 2048 bytes, four 512-byte pages, and each block takes two pages, so
    // block 0 starts at page 4 and block 1 at page 6.
    std::vector<std::string> blocks;  // block k lives at page 4 + 2k
    auto newBlock = [&]() {
        blocks.emplace_back(1024, '\0');
        return int(blocks.size()) - 1;
    };
    auto pageOf = [](int k) { return uint32_t(4 + 2 * k); };
    std::string head(2048, '\0');
    head[0] = 2;
    std::memcpy(head.data() + 4, "FIXTURE", 7);
    head[20] = 2;
    DBFPutLE32(head.data() + 22, 1024);
    head[24] = 1;
    head[25] = 48;
    head[26] = 32;
    head[28] = char(tags.size());
    head[30] = 2;
    head[31] = 0x57;
    // Tag descriptors start at 512; slot 0 is left unused, and tag t goes in slot t + 1.
    head[512 + 8] = 1;
    for (size_t t = 0; t < tags.size(); ++t) {
        const TFixtureTag& tag = tags[t];
        const int headerBlock = newBlock();
        // Each node entry is a 4-byte record or page number followed by the key.
        const int recLen = tag.KeyLen + 4;
        // Leaves, then interior levels until one node remains.
        struct TChild {
            int Block;
            std::string LastKey;
        };
        std::vector<TChild> level;
        // The `level.empty()` condition writes one empty leaf for a tag with no entries. The break
        // below then stops the loop, since i never moves past zero entries.
        for (size_t i = 0; i < tag.Entries.size() || level.empty(); i += size_t(perNode)) {
            const int b = newBlock();
            const size_t end = std::min(tag.Entries.size(), i + size_t(perNode));
            // A leaf's first 4 bytes hold its entry count; the entries start at byte 8.
            DBFPutLE32(blocks[size_t(b)].data(), uint32_t(end - i));
            for (size_t k = i; k < end; ++k) {
                char* e = blocks[size_t(b)].data() + 8 + (k - i) * size_t(recLen);
                DBFPutLE32(e, tag.Entries[k].second);
                std::memcpy(e + 4, tag.Entries[k].first.data(), size_t(tag.KeyLen));
            }
            // The last key of each leaf is carried up as its separator in the parent.
            level.push_back({b, end > i ? tag.Entries[end - 1].first : std::string()});
            if (tag.Entries.empty()) break;
        }
        // Nodes take up to perNode + 1 children. With 13 entries and perNode 3 there are 5 leaves,
        // then 2 nodes (4 children and 1), then a single root, giving three levels.
        while (level.size() > 1) {
            std::vector<TChild> up;
            for (size_t i = 0; i < level.size(); i += size_t(perNode) + 1) {
                const size_t end = std::min(level.size(), i + size_t(perNode) + 1);
                const int b = newBlock();
                // The stored count is children minus one: only the first children carry keys.
                DBFPutLE32(blocks[size_t(b)].data(), uint32_t(end - i - 1));
                for (size_t k = i; k < end; ++k) {
                    char* e = blocks[size_t(b)].data() + 8 + (k - i) * size_t(recLen);
                    DBFPutLE32(e, pageOf(level[k].Block));
                    // The last child of a node gets a page pointer but no key.
                    if (k + 1 < end) std::memcpy(e + 4, level[k].LastKey.data(), size_t(tag.KeyLen));
                }
                up.push_back({b, level[end - 1].LastKey});
            }
            level = up;
        }
        std::string& th = blocks[size_t(headerBlock)];
        // The tag header block points at the root node's page.
        DBFPutLE32(th.data(), pageOf(level[0].Block));
        // 0x08 is set on top of 0x10 only for descending tags.
        th[8] = char(0x10 | (tag.Descending ? 0x08 : 0));
        th[9] = tag.Type;
        th[11] = 0x57;
        th[12] = char(tag.KeyLen);
        // Equals the number of recLen-sized entries that fit in a block after 12 bytes, e.g. 1012
        // / 14 = 72 for NAME.
        th[14] = char((1024 - 12) / recLen);
        th[18] = char(recLen);
        th[20] = 2;
        std::memcpy(th.data() + 24, tag.Expression.data(), tag.Expression.size());
        // Each tag descriptor records the page of its header block, the name, and the key type.
        char* entry = head.data() + 512 + (t + 1) * 32;
        DBFPutLE32(entry, pageOf(headerBlock));
        std::memcpy(entry + 4, tag.Name.data(), tag.Name.size());
        entry[15] = 0x10;
        entry[19] = 2;
        entry[20] = tag.Type;
    }
    // Offset 32 receives the page just past the last block written.
    DBFPutLE32(head.data() + 32, pageOf(int(blocks.size())));
    std::string out = head;
    for (const auto& b : blocks) out += b;
    bmtest::WriteFile(path, out);
}

std::string UpperAscii(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string DateKey(const TFixtureRecord& r) {
    // Adds a fixed offset to the civil day count and stores the result as a raw double in host
    // byte order. These are the 8 bytes a 'D' key is expected to hold.
    const double jd = double(DaysFromCivil(r.Y, unsigned(r.M), unsigned(r.D))) + 2415019.0;
    std::string k(8, '\0');
    std::memcpy(k.data(), &jd, 8);
    return k;
}

std::vector<std::pair<std::string, uint32_t>> SortedEntries(
    const std::function<std::string(const TFixtureRecord&)>& key, const std::function<bool(size_t, size_t)>& less) {
    std::vector<size_t> order(std::size(kRecords));
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // A stable sort keeps equal keys in record order, so the three Smiths stay as records 1, 4,
    // 11.
    std::stable_sort(order.begin(), order.end(), less);
    std::vector<std::pair<std::string, uint32_t>> out;
    // Record numbers are 1-based positions in kRecords.
    for (size_t i : order) out.emplace_back(key(kRecords[i]), uint32_t(i + 1));
    return out;
}

}  // namespace

// Tags in an MDX file laid out as the format describes (interior levels,
// C, N, D keys, a descending tag): walked, searched, keyed and ranged, and
// read in the same order by XBase::Index.
TEST(DBFIndexFiles, MdxTagsWalkSearchAndRange) {
    bmtest::TempDir dir;
    WriteFixtureTable(dir.file("FIXTURE.DBF"));
    // Pads to the 10-byte NAME field, just as the record stores it.
    auto padded = [](const std::string& s) {
        std::string p = s;
        p.resize(10, ' ');
        return p;
    };
    // Amounts and dates are ordered numerically, not by their key bytes. This makes the writer's
    // order independent of the encodings under test.
    auto amount = [](size_t i) { return std::strtod(kRecords[i].Amount.c_str(), nullptr); };
    auto born = [](size_t i) { return DaysFromCivil(kRecords[i].Y, unsigned(kRecords[i].M), unsigned(kRecords[i].D)); };
    std::vector<TFixtureTag> tags = {
        {"NAME", "NAME", 'C', 10, false,
         SortedEntries([&](const TFixtureRecord& r) { return padded(r.Name); },
                       [&](size_t a, size_t b) { return padded(kRecords[a].Name) < padded(kRecords[b].Name); })},
        {"AMOUNT", "AMOUNT", 'N', 12, false,
         SortedEntries([](const TFixtureRecord& r) { return MDXDecimalKey(r.Amount); },
                       [&](size_t a, size_t b) { return amount(a) < amount(b); })},
        {"BORN", "BORN", 'D', 8, false, SortedEntries(DateKey, [&](size_t a, size_t b) { return born(a) < born(b); })},
        {"UNAME", "UPPER(NAME)", 'C', 10, true,
         SortedEntries([&](const TFixtureRecord& r) { return padded(UpperAscii(r.Name)); },
                       [&](size_t a, size_t b) {
                           // Greater-than yields the descending order. Uppercasing makes "adams"
                           // and "Adams" equal, and stability keeps record 2 before record 7.
                           return padded(UpperAscii(kRecords[a].Name)) > padded(UpperAscii(kRecords[b].Name));
                       })},
    };
    // Three keys per node forces interior levels even with only 13 records.
    WriteFixtureMdx(dir.file("FIXTURE.MDX"), tags, 3);

    auto table = OpenDBFTable(dir.path().string(), "FIXTURE.DBF", dfAuto, dpDefault, cmReadOnly);
    table->Open();
    TMDXFile index(*table, dir.file("FIXTURE.MDX"));
    index.Open();
    ASSERT_EQ(index.GetIndexCount(), 4);
    const bool perl = PerlXBaseIndexPresent();
    std::vector<std::string> specs;
    for (const auto& t : tags) specs.push_back(t.Name + "=" + std::string(1, t.Type));
    // Without the Perl reader an empty map stands in, and the Perl comparison below is skipped.
    const auto perlTags = perl ? PerlDump(dir.file("FIXTURE.MDX"), specs) : std::map<std::string, TPerlTag>();
    for (int t = 0; t < 4; ++t) {
        const TFixtureTag& tag = tags[size_t(t)];
        SCOPED_TRACE(tag.Name);
        EXPECT_EQ(index.GetIndexName(t), tag.Name);
        EXPECT_EQ(index.GetIndexKeyType(t), tag.Type);
        EXPECT_EQ(index.GetIndexIsDescending(t), tag.Descending);
        EXPECT_TRUE(index.GetIndexIsValid(t));
        const auto all = index.AllEntries(t);
        ASSERT_EQ(all.size(), tag.Entries.size());
        for (size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(all[i].RecNo, tag.Entries[i].second) << i;
            EXPECT_EQ(bmtest::Hex(all[i].Key), bmtest::Hex(tag.Entries[i].first)) << i;
        }
        if (perl) {
            const TPerlTag& p = perlTags.at(tag.Name);
            EXPECT_EQ(p.error, "");
            ASSERT_EQ(p.entries.size(), all.size());
            for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(p.entries[i].first, all[i].RecNo) << i;
        }
        // Every record's key as computed from the record is the one stored for it.
        for (const auto& [key, recNo] : tag.Entries) {
            // SetRecno is 0-based, while recNo is 1-based.
            table->SetRecno(int(recNo) - 1);
            ASSERT_TRUE(table->ReadRecord());
            EXPECT_EQ(bmtest::Hex(index.RecordKey(t)), bmtest::Hex(key)) << "record " << recNo;
        }
        // Search: each key finds its first entry; FindLastEntry its last; walking back works.
        for (size_t i = 0; i < tag.Entries.size(); ++i) {
            bool found = false;
            auto pos = index.FindFirstEntry(t, tag.Entries[i].first, found);
            ASSERT_TRUE(found) << i;
            size_t first = i;
            while (first > 0 && tag.Entries[first - 1].first == tag.Entries[i].first) --first;
            size_t last = i;
            while (last + 1 < tag.Entries.size() && tag.Entries[last + 1].first == tag.Entries[i].first) ++last;
            EXPECT_EQ(index.EntryAt(pos, t).RecNo, tag.Entries[first].second) << i;
            auto lastPos = index.FindLastEntry(t, tag.Entries[i].first, found);
            EXPECT_EQ(index.EntryAt(lastPos, t).RecNo, tag.Entries[last].second) << i;
            std::vector<uint32_t> between;
            // Collects the records from the run's first position to its last, inclusive, so the
            // count must equal the run length.
            index.FillListByEntries(pos, lastPos, between, t);
            EXPECT_EQ(between.size(), last - first + 1) << i;
            if (first > 0) {
                // Stepping back from a run's first entry must reach the previous entry. With three
                // keys per leaf, this step sometimes crosses into the previous leaf.
                ASSERT_TRUE(index.DecEntryNo(pos, t));
                EXPECT_EQ(index.EntryAt(pos, t).RecNo, tag.Entries[first - 1].second) << i;
            }
        }
    }
    // A key absent from the tag: not found, positioned at the next larger key.
    bool found = true;
    // 12.495 lies between 12.49 (record 11) and the two 12.50 entries, so the position lands on
    // record 1, the first of them.
    auto pos = index.FindFirstEntry(1, MDXDecimalKey("12.495"), found);
    EXPECT_FALSE(found);
    EXPECT_EQ(index.EntryAt(pos, 1).RecNo, 1u);  // 12.50 of record 1 (before record 7)
    auto after = index.FindFirstEntry(1, MDXDecimalKey("5000"), found);
    // 5000 exceeds every amount (the largest is 1000.00), so the position lies past the last
    // entry.
    EXPECT_FALSE(index.AtEntry(after, 1));
    // Ranges against a filter over the values: 0 <= AMOUNT < 12.5, and NAME >= 'S'.
    const std::string low = MDXDecimalKey("0"), high = MDXDecimalKey("12.5");
    std::vector<uint32_t> expected;
    // Building expected in tag order makes it match the order RecordsInRange is checked against.
    // Here that is 0.00, 0.50, 3.14, 7.00, 12.49, with 12.50 excluded by the open upper bound.
    for (const auto& [key, recNo] : tags[1].Entries) {
        const double v = amount(recNo - 1);
        if (v >= 0 && v < 12.5) expected.push_back(recNo);
    }
    EXPECT_EQ(index.RecordsInRange(1, &low, true, &high, false), expected);
    const std::string s = padded("S");
    expected.clear();
    for (const auto& [key, recNo] : tags[3].Entries)
        if (padded(UpperAscii(kRecords[recNo - 1].Name)) >= s) expected.push_back(recNo);
    // On the descending UNAME tag, the bound keeps ZANE, YOUNG and the three SMITHs, in the tag's
    // stored order.
    EXPECT_EQ(index.RecordsInRange(3, &s, true, nullptr, false), expected);
}
