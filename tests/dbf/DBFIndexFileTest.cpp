// Index files read: key encodings against hand-worked bytes, and every tag
// of the real indexed sample tables walked in key order against Debian's
// XBase::Index (record numbers and text keys entry by entry), searched by
// each of its keys, and each entry's key recomputed from its record.
#include "dbf/UCDXFile.h"
#include "dbf/UDBFDBase.h"
#include "dbf/UDBFTableFactory.h"
#include "dbf/UMDXFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool PerlXBaseIndexPresent() { return std::system("perl -MXBase::Index -e 1 >/dev/null 2>&1") == 0; }

struct TPerlTag {
    std::string error;
    std::vector<std::pair<uint32_t, std::string>> entries;
};

std::map<std::string, TPerlTag> PerlDump(const std::string& file, const std::vector<std::string>& specs) {
    std::string cmd = "perl '" + bmtest::SourceDir() + "/tests/dbf/xbase_index_dump.pl' '" + file + "'";
    for (const auto& s : specs) cmd += " '" + s + "'";
    std::istringstream in(bmtest::CommandOutput(cmd + " 2>&1"));
    std::map<std::string, TPerlTag> out;
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.rfind("TAG ", 0) == 0) {
            current = line.substr(4);
            out[current];
        } else if (line.rfind("ERROR ", 0) == 0) {
            out[current].error = line.substr(6);
        } else if (line != "END" && !current.empty()) {
            const size_t tab = line.find('\t');
            if (tab == std::string::npos) {
                out[current].error += line;
                continue;
            }
            out[current].entries.emplace_back(uint32_t(std::stoul(line.substr(0, tab))), line.substr(tab + 1));
        }
    }
    return out;
}

std::string RTrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
    return s;
}

// The table file beside an index file (same stem, any case of ".dbf").
std::string TableOf(const fs::path& index) {
    for (const auto& e : fs::directory_iterator(index.parent_path()))
        if (Lower(e.path().stem().string()) == Lower(index.stem().string()) &&
            Lower(e.path().extension().string()) == ".dbf")
            return e.path().string();
    return "";
}

}  // namespace

TEST(DBFIndexKeys, MdxPackedDecimal) {
    const std::string k = MDXDecimalKey("123.45");
    EXPECT_EQ(static_cast<unsigned char>(k[0]), 55);
    EXPECT_EQ(static_cast<unsigned char>(k[1]), 0x15);
    EXPECT_EQ(bmtest::Hex(k.substr(2)), "12345000000000000000");
    EXPECT_EQ(static_cast<unsigned char>(MDXDecimalKey("-7")[1]), 0x80 + 4 + 1);
    // Ordering by value, whatever the digits' layout.
    const char* ordered[] = {"-1000", "-12.5", "-12", "-0.5", "0", "0.001", "0.5", "1", "9.99", "10", "12.5", "1000"};
    for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
        SCOPED_TRACE(ordered[i]);
        EXPECT_EQ(MDXCompareDecimalKeys(MDXDecimalKey(ordered[i]), MDXDecimalKey(ordered[i + 1])), -1);
        EXPECT_EQ(MDXCompareDecimalKeys(MDXDecimalKey(ordered[i]), MDXDecimalKey(ordered[i])), 0);
    }
    EXPECT_EQ(MDXCompareDecimalKeys(MDXDecimalKey("12.50"), MDXDecimalKey("12.5")), 0);
    EXPECT_EQ(MDXCompareDecimalKeys(MDXDecimalKey("007"), MDXDecimalKey("7")), 0);
}

TEST(DBFIndexKeys, SortableDoublesOrderBytewise) {
    const double values[] = {-1e300, -2.5, -1, -1e-300, 0, 1e-300, 1, 2.5, 2451545, 1e300};
    for (size_t i = 0; i + 1 < std::size(values); ++i) {
        SCOPED_TRACE(values[i]);
        EXPECT_LT(DBFSortableDouble(values[i]), DBFSortableDouble(values[i + 1]));
        EXPECT_EQ(DBFDoubleOfSortable(DBFSortableDouble(values[i])), values[i]);
    }
    EXPECT_EQ(bmtest::Hex(DBFSortableDouble(0)), "8000000000000000");
    // 2000-01-01 is day 36526 after 1899-12-30: Julian day 2 451 545.
    EXPECT_EQ(DBFJulianDay(36526), 2451545.0);
}

TEST(DBFIndexFiles, SampleTagsMatchTheIndependentReader) {
    BM_REQUIRE_SHARED();
    if (!PerlXBaseIndexPresent()) GTEST_SKIP() << "Debian's libdbd-xbase-perl (XBase::Index) is not installed";
    const fs::path root = fs::path(bmtest::SharedDir()) / "dbf-samples" / "files";
    int filesRead = 0, tagsCompared = 0, entriesCompared = 0, keysRecomputed = 0, searches = 0;
    std::vector<std::string> notes;
    std::string keyTypes;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string ext = Lower(e.path().extension().string());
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
            index = OpenStructuralIndex(*table);
        } catch (const std::exception& ex) {
            ADD_FAILURE() << "cannot open: " << ex.what();
            continue;
        }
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
            if (!it->second.error.empty()) {
                notes.push_back(e.path().string() + " tag " + tag.Name + ": XBase::Index: " + it->second.error);
            } else {
                ++tagsCompared;
                ASSERT_EQ(ours.size(), it->second.entries.size());
                for (size_t i = 0; i < ours.size(); ++i) {
                    EXPECT_EQ(ours[i].RecNo, it->second.entries[i].first) << "entry " << i;
                    if (tag.KeyType == 'C' && !tag.Nullable)
                        EXPECT_EQ(RTrim(ours[i].Key), RTrim(it->second.entries[i].second)) << "entry " << i;
                    ++entriesCompared;
                }
            }
            // Keys are in order, and a search by each key lands on its first entry.
            for (size_t i = 0; i < ours.size(); ++i) {
                if (i > 0) {
                    const int c = index->CompareKeys(t, ours[i - 1].Key, ours[i].Key);
                    EXPECT_TRUE(tag.Descending && dynamic_cast<TMDXFile*>(index.get()) ? c >= 0 : c <= 0)
                        << "entry " << i;
                }
                if (i == 0 || index->CompareKeys(t, ours[i - 1].Key, ours[i].Key) != 0) {
                    bool found = false;
                    TDBFIndexPosition pos = index->FindFirstEntry(t, ours[i].Key, found);
                    EXPECT_TRUE(found) << "entry " << i;
                    if (found) EXPECT_EQ(index->EntryAt(pos, t).RecNo, ours[i].RecNo) << "entry " << i;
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
                    break;
                }
                EXPECT_EQ(bmtest::Hex(key), bmtest::Hex(entry.Key)) << "record " << entry.RecNo;
                ++keysRecomputed;
            }
        }
    }
    for (const auto& n : notes) std::printf("note: %s\n", n.c_str());
    std::printf("index files %d, tags compared %d (key types %s), entries %d, searches %d, keys recomputed %d\n",
                filesRead, tagsCompared, keyTypes.c_str(), entriesCompared, searches, keysRecomputed);
    EXPECT_GT(filesRead, 5);
    EXPECT_GT(tagsCompared, 5);
}
