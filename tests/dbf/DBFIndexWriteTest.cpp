// Index files written: random inserts, edits and deletes on CDX (FoxPro 2,
// Visual FoxPro) and MDX (dBase IV) tables, each followed by a check of
// every tag against an in-memory model of the records (computed here, not
// by the engine's key builder) and against Debian's XBase::Index reading
// the same file: every record the tag should hold is there exactly once, in
// key order, with the model's text keys in the table's code page.
#include "dbf/UCDXFile.h"
#include "dbf/UDBFFileSwap.h"
#include "dbf/UDBFIndexFile.h"
#include "dbf/UDBFTableFactory.h"
#include "dbf/UDBFTableMaintenance.h"
#include "support/TestSupport.h"
#include "XBaseIndexDump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using dbftest::PerlDump;
using dbftest::PerlXBaseIndexPresent;
using dbftest::RTrim;
using dbftest::TPerlTag;

// Windows-1252 bytes of the few non-ASCII letters the names use.
std::string Cp1252(const std::string& utf8) {
    static const std::map<std::string, char> map = {
        {"\xC3\xA9", char(0xE9)}, {"\xC3\xBC", char(0xFC)}, {"\xC3\x84", char(0xC4)}, {"\xC3\x9F", char(0xDF)}};
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        if ((unsigned char)utf8[i] >= 0x80) {
            out += map.at(utf8.substr(i, 2));
            i += 2;
        } else {
            out += utf8[i++];
        }
    }
    return out;
}

std::string Pad(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

struct TRecord {
    std::string Name;  // UTF-8
    int64_t Cents = 0;
    int Date = 0;  // yyyymmdd
    std::string Code;
    bool Deleted = false;
};

// Every record the model keeps after PACK (deleted ones go).
std::vector<TRecord> Packed(const std::vector<TRecord>& model) {
    std::vector<TRecord> out;
    for (const auto& r : model)
        if (!r.Deleted) out.push_back(r);
    return out;
}

// The tags every table gets; `filtered` adds the CDX filter tag.
std::vector<TIndexFieldValue> TagsFor(bool cdx) {
    std::vector<TIndexFieldValue> tags;
    auto add = [&](int field, const char* name, const char* expr, const char* filter, bool desc, bool unique) {
        TIndexFieldValue v;
        v.FieldNo = field;
        v.IndexName = name;
        v.Expression = expr;
        v.Filter = filter;
        v.Descending = desc;
        v.Unique = unique;
        tags.push_back(v);
    };
    add(0, "NAME", "", "", false, false);
    add(1, "NUM", "", "", false, false);
    add(2, "DT", "", "", false, false);
    add(-1, "CODENAME", "CODE+NAME", "", false, false);
    add(1, "NUMDESC", "", "", true, false);
    add(3, "UCODE", "", "", false, true);
    if (cdx) add(0, "BIGNAME", "", "NUM > 50", false, false);
    if (cdx) add(0, "LIVENAME", "", ".NOT. DELETED()", false, false);
    return tags;
}

void SetIndexFlag(const std::string& path) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(28);
    char c = 0;
    f.get(c);
    c = char(c | 1);
    f.seekp(28);
    f.put(c);
}

// A table NAME C(12), NUM N(8,2), DT D, CODE C(3) with a structural index
// of the given tags, opened exclusively.
std::unique_ptr<TDBFDBase> MakeIndexedTable(const std::string& folder, TDBFFormat format,
                                            const std::vector<TIndexFieldValue>& tags) {
    {
        auto t = CreateDBFTable(format, folder, "T.DBF", dpWesternEuropeanANSI, cmExclusive);
        TTableMembers m;
        m.Columns = {{"NAME", "CHAR", false, "", 12, 0, false},
                     {"NUM", "NUMERIC", false, "", 8, 2, false},
                     {"DT", "DATE", false, "", 0, 0, false},
                     {"CODE", "CHAR", false, "", 3, 0, false}};
        TDBFTableMaintenance(*t).CreateTable(m);
    }
    {
        auto t = OpenDBFTable(folder, "T.DBF", format, dpWesternEuropeanANSI, cmExclusive);
        auto index = NewStructuralIndex(*t, folder + "/T" + t->GetIndexExt());
        index->Create(tags);
    }
    SetIndexFlag(folder + "/T.DBF");
    auto t = OpenDBFTable(folder, "T.DBF", format, dpWesternEuropeanANSI, cmExclusive);
    t->Open();
    return t;
}

std::string DateText(int d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d / 10000, d / 100 % 100, d % 100);
    return buf;
}

// The values of a record for the table (Visual FoxPro tables have a
// _NullFlags field more).
std::vector<TVirtualValue> ValuesOf(const TRecord& r, const TDBFDBase& t) {
    char num[32];
    std::snprintf(num, sizeof num, "%.2f", double(r.Cents) / 100.0);
    std::vector<TVirtualValue> v = {TVirtualValue::String(r.Name), TVirtualValue::String(num),
                                    TVirtualValue::String(DateText(r.Date)), TVirtualValue::String(r.Code)};
    v.resize(size_t(t.FieldCount()));
    return v;
}

// Model order of a record under a tag: -1, 0, 1.
int ModelCompare(const std::string& tag, const TRecord& a, const TRecord& b) {
    auto cmp = [](const auto& x, const auto& y) { return x < y ? -1 : y < x ? 1 : 0; };
    auto bytes = [](const std::string& s) {
        std::string r = s;
        for (char& c : r) c = char(c);
        return r;
    };
    if (tag == "NAME" || tag == "BIGNAME") return cmp(bytes(Pad(Cp1252(a.Name), 12)), bytes(Pad(Cp1252(b.Name), 12)));
    if (tag == "NUM") return cmp(a.Cents, b.Cents);
    if (tag == "NUMDESC") return -cmp(a.Cents, b.Cents);  // MDX; CDX files keep descending tags ascending
    if (tag == "DT") return cmp(a.Date, b.Date);
    if (tag == "CODENAME")
        return cmp(Pad(a.Code, 3) + Pad(Cp1252(a.Name), 12), Pad(b.Code, 3) + Pad(Cp1252(b.Name), 12));
    if (tag == "UCODE") return cmp(Pad(a.Code, 3), Pad(b.Code, 3));
    return 0;
}

// Unsigned byte order, as the files compare text keys.
int ByteCompare(const std::string& a, const std::string& b) {
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0) return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size();
}

int ModelCompareBytes(const std::string& tag, const TRecord& a, const TRecord& b) {
    if (tag == "NAME" || tag == "BIGNAME" || tag == "LIVENAME")
        return ByteCompare(Pad(Cp1252(a.Name), 12), Pad(Cp1252(b.Name), 12));
    if (tag == "CODENAME")
        return ByteCompare(Pad(a.Code, 3) + Pad(Cp1252(a.Name), 12), Pad(b.Code, 3) + Pad(Cp1252(b.Name), 12));
    if (tag == "UCODE" || tag == "CODEIDX") return ByteCompare(Pad(a.Code, 3), Pad(b.Code, 3));
    return ModelCompare(tag, a, b);
}

std::string ModelText(const std::string& tag, const TRecord& r) {
    if (tag == "NAME" || tag == "BIGNAME" || tag == "LIVENAME") return RTrim(Cp1252(r.Name));
    if (tag == "CODENAME") return RTrim(Pad(r.Code, 3) + Cp1252(r.Name));
    if (tag == "UCODE" || tag == "CODEIDX") return RTrim(r.Code);
    return "";
}

bool InTag(const std::string& tag, const TRecord& r) {
    if (tag == "LIVENAME") return !r.Deleted;
    return tag != "BIGNAME" || r.Cents > 5000;
}

// Checks every tag of the table's index file against the model (records
// numbered from 1; deleted records may keep their keys or not).
void CheckAgainstModel(const std::string& folder, TDBFFormat format, const std::vector<TRecord>& model,
                       const std::string& when) {
    SCOPED_TRACE(when);
    auto t = OpenDBFTable(folder, "T.DBF", format, dpWesternEuropeanANSI, cmReadOnly);
    t->Open();
    ASSERT_EQ(t->GetRecordCount(), int(model.size()));
    auto index = OpenStructuralIndex(*t);
    ASSERT_TRUE(index);
    const std::string indexPath = folder + "/T" + t->GetIndexExt();
    std::vector<std::string> specs;
    for (int i = 0; i < index->GetIndexCount(); ++i)
        // Dates of CDX tags are read as their Julian day numbers (XBase::Index
        // would need a module Debian does not ship to print them as dates).
        specs.push_back(index->GetIndexName(i) + "=" +
                        (index->GetIndexKeyType(i) == 'D' && t->GetIndexExt() == ".CDX"
                             ? std::string("N")
                             : std::string(1, index->GetIndexKeyType(i))));
    // XBase::Index reads the tag tables of dBase IV files only.
    const bool perl = PerlXBaseIndexPresent() && format != dfdBaseVII;
    const auto dump = perl ? PerlDump(indexPath, specs) : std::map<std::string, TPerlTag>();
    for (int i = 0; i < index->GetIndexCount(); ++i) {
        const std::string tag = index->GetIndexName(i);
        SCOPED_TRACE("tag " + tag);
        const std::vector<TDBFIndexEntry> entries = index->AllEntries(i);
        std::vector<uint32_t> ours;
        for (const auto& e : entries) ours.push_back(e.RecNo);
        // Each record once; live records that pass the filter all there.
        std::multiset<uint32_t> seen(ours.begin(), ours.end());
        for (uint32_t r : seen) {
            ASSERT_GE(r, 1u);
            ASSERT_LE(r, model.size());
            ASSERT_EQ(seen.count(r), 1u) << "record " << r << " listed more than once";
            EXPECT_TRUE(InTag(tag, model[r - 1])) << "record " << r << " fails the filter";
        }
        if (tag == "UCODE") {
            std::set<std::string> keys;
            for (uint32_t r : ours) EXPECT_TRUE(keys.insert(Pad(model[r - 1].Code, 3)).second) << "record " << r;
            // Every key a live record has is there (held by its first record).
            for (size_t r = 1; r <= model.size(); ++r)
                if (!model[r - 1].Deleted) {
                    EXPECT_EQ(keys.count(Pad(model[r - 1].Code, 3)), 1u) << "key of live record " << r << " missing";
                }
        } else {
            for (size_t r = 1; r <= model.size(); ++r)
                if (!model[r - 1].Deleted && InTag(tag, model[r - 1])) {
                    EXPECT_EQ(seen.count(uint32_t(r)), 1u) << "live record " << r << " missing";
                }
        }
        // Key order by the model's values.
        const bool cdxDescending = tag == "NUMDESC" && t->GetIndexExt() == ".CDX";
        for (size_t k = 1; k < ours.size(); ++k)
            ASSERT_LE((cdxDescending ? -1 : 1) * ModelCompareBytes(tag, model[ours[k - 1] - 1], model[ours[k] - 1]), 0)
                << "records " << ours[k - 1] << " and " << ours[k] << " out of order at entry " << k;
        // Each entry's key is its record's key.
        for (const auto& e : entries) {
            t->SetRecno(int(e.RecNo) - 1);
            ASSERT_TRUE(t->ReadRecord());
            if (model[e.RecNo - 1].Deleted) continue;
            ASSERT_EQ(bmtest::Hex(index->RecordKey(i)), bmtest::Hex(e.Key)) << "record " << e.RecNo;
        }
        if (!perl) continue;
        auto it = dump.find(tag);
        ASSERT_NE(it, dump.end());
        ASSERT_EQ(it->second.error, "");
        std::vector<uint32_t> theirs;
        for (const auto& [r, key] : it->second.entries) {
            theirs.push_back(r);
            const std::string text = ModelText(tag, model[r - 1]);
            // Keys of nullable fields start with the marker of a present value.
            const std::string shown = index->GetIndexNullable(i) && !key.empty() ? key.substr(1) : key;
            if (!text.empty() && !model[r - 1].Deleted) {
                EXPECT_EQ(RTrim(shown), text) << "record " << r;
            }
        }
        EXPECT_EQ(theirs, ours);
    }
}

struct TFormatCase {
    TDBFFormat Format;
    const char* Name;
};

class DBFIndexWrite : public ::testing::TestWithParam<TFormatCase> {};

std::string RandomName(std::mt19937& rng) {
    static const std::vector<std::string> letters = {"A",        "B",        "C",        "M",        "Z", "a", "k",
                                                     "\xC3\xA9", "\xC3\xBC", "\xC3\x84", "\xC3\x9F", " ", "0", "9"};
    const int n = 1 + int(rng() % 12);
    std::string s;
    for (int i = 0; i < n; ++i) s += letters[rng() % letters.size()];
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s.empty() ? "X" : s;
}

TRecord RandomRecord(std::mt19937& rng, const std::vector<std::string>& names) {
    TRecord r;
    r.Name = names[rng() % names.size()];
    r.Cents = int64_t(rng() % 400) * 250 - 30000;  // duplicates, negatives, -300.00 .. 697.50
    r.Date = (1990 + int(rng() % 40)) * 10000 + (1 + int(rng() % 12)) * 100 + 1 + int(rng() % 28);
    static const char* codes[] = {"A", "AB", "ABC", "B", "Z9", "z", "Q", "QQ"};
    r.Code = codes[rng() % 8];
    return r;
}

}  // namespace

TEST_P(DBFIndexWrite, RandomInsertEditDeleteKeepEveryTag) {
    const TFormatCase c = GetParam();
    bmtest::TempDir dir;
    const bool cdx = c.Format != dfdBaseIV && c.Format != dfdBaseVII;
    auto t = MakeIndexedTable(dir.path().string(), c.Format, TagsFor(cdx));
    std::mt19937 rng(20261213);
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) names.push_back(RandomName(rng));
    std::vector<TRecord> model;
    const int steps = 2400;
    for (int step = 0; step < steps; ++step) {
        const unsigned op = model.empty() ? 0 : rng() % 20;
        if (op < 13) {
            TRecord r = RandomRecord(rng, names);
            auto v = ValuesOf(r, *t);
            ASSERT_NO_THROW(t->InsertRecord(v)) << "step " << step;
            model.push_back(r);
        } else if (op < 18) {
            const int no = int(rng() % model.size());
            TRecord r = RandomRecord(rng, names);
            // Some edits change only one field of a multi-field key.
            if (rng() % 3 == 0) {
                TRecord keep = model[size_t(no)];
                keep.Name = r.Name;
                r = keep;
            }
            r.Deleted = model[size_t(no)].Deleted;
            t->SetRecno(no);
            auto v = ValuesOf(r, *t);
            ASSERT_NO_THROW(t->EditRecord(v)) << "step " << step;
            model[size_t(no)] = r;
        } else {
            const int no = int(rng() % model.size());
            t->SetRecno(no);
            ASSERT_NO_THROW(t->SetRecordDeleted(true));
            model[size_t(no)].Deleted = true;
        }
        if (step == steps / 3) CheckAgainstModel(dir.path().string(), c.Format, model, "after a third");
    }
    t->Close();
    CheckAgainstModel(dir.path().string(), c.Format, model, "at the end");
}

INSTANTIATE_TEST_SUITE_P(Formats, DBFIndexWrite,
                         ::testing::Values(TFormatCase{dfFoxPro2, "FoxPro2"}, TFormatCase{dfVisualFoxPro, "VFP"},
                                           TFormatCase{dfdBaseIV, "dBaseIV"}, TFormatCase{dfdBaseVII, "dBase7"}),
                         [](const ::testing::TestParamInfo<TFormatCase>& i) { return std::string(i.param.Name); });

namespace {

// Random inserts, edits and deletes on the table and the model.
void RandomSteps(TDBFDBase& t, std::vector<TRecord>& model, std::mt19937& rng, const std::vector<std::string>& names,
                 int steps) {
    for (int step = 0; step < steps; ++step) {
        const unsigned op = model.empty() ? 0 : rng() % 20;
        if (op < 13) {
            TRecord r = RandomRecord(rng, names);
            auto v = ValuesOf(r, t);
            t.InsertRecord(v);
            model.push_back(r);
        } else if (op < 18) {
            const int no = int(rng() % model.size());
            TRecord r = RandomRecord(rng, names);
            r.Deleted = model[size_t(no)].Deleted;
            t.SetRecno(no);
            auto v = ValuesOf(r, t);
            t.EditRecord(v);
            model[size_t(no)] = r;
        } else {
            const int no = int(rng() % model.size());
            t.SetRecno(no);
            t.SetRecordDeleted(true);
            model[size_t(no)].Deleted = true;
        }
    }
}

std::unique_ptr<TDBFDBase> Reopen(const std::string& folder, TDBFFormat format) {
    auto t = OpenDBFTable(folder, "T.DBF", format, dpWesternEuropeanANSI, cmExclusive);
    t->Open();
    return t;
}

}  // namespace

// PACK, REINDEX, ZAP, CREATE INDEX and DROP INDEX leave every tag right.
TEST_P(DBFIndexWrite, MaintenanceBuildsTheTagsAgain) {
    const TFormatCase c = GetParam();
    bmtest::TempDir dir;
    const std::string folder = dir.path().string();
    const bool cdx = c.Format != dfdBaseIV && c.Format != dfdBaseVII;
    auto t = MakeIndexedTable(folder, c.Format, TagsFor(cdx));
    std::mt19937 rng(7);
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i) names.push_back(RandomName(rng));
    std::vector<TRecord> model;
    RandomSteps(*t, model, rng, names, 900);
    t->Close();
    TDBFTableMaintenance(*t).PackTable(false, true);
    model = Packed(model);
    CheckAgainstModel(folder, c.Format, model, "after PACK");
    if (!cdx) {
        // The new MDX file names its table, not the temporary file it was written as.
        const std::string mdx = bmtest::ReadFile(folder + "/T.MDX");
        EXPECT_EQ(mdx.substr(4, 2), std::string("T\0", 2));
    }

    t = Reopen(folder, c.Format);
    RandomSteps(*t, model, rng, names, 400);
    t->Close();
    TDBFTableMaintenance(*t).ReindexTable();
    CheckAgainstModel(folder, c.Format, model, "after REINDEX");
    {
        // REINDEX leaves deleted records out.
        auto r = OpenDBFTable(folder, "T.DBF", c.Format, dpWesternEuropeanANSI, cmReadOnly);
        r->Open();
        auto index = OpenStructuralIndex(*r);
        size_t live = 0;
        for (const auto& m : model) live += m.Deleted ? 0 : 1;
        EXPECT_EQ(index->AllEntries(index->GetIndexNo("NAME")).size(), live);
    }

    // CREATE INDEX adds a tag built from the records; the others stay.
    const std::string before = bmtest::ReadFile(folder + "/T" + t->GetIndexExt());
    TTableMembers m;
    m.Columns.push_back({"CODE", "CHAR", false, "", 3, 0, false});
    m.Constraints.push_back({0, "CODEIDX", {{3, false}}});
    t = Reopen(folder, c.Format);
    TDBFTableMaintenance(*t).AlterTableCreateIndex(m);
    CheckAgainstModel(folder, c.Format, model, "after CREATE INDEX");
    t = Reopen(folder, c.Format);
    RandomSteps(*t, model, rng, names, 300);
    t->Close();
    CheckAgainstModel(folder, c.Format, model, "after writes to the new tag");

    // DROP INDEX removes tags; the last one takes the file and the flag.
    t = Reopen(folder, c.Format);
    {
        TTableMembers d;
        d.Constraints.push_back({0, "codeidx", {}});
        TDBFTableMaintenance(*t).AlterTableDropIndex(d);
    }
    CheckAgainstModel(folder, c.Format, model, "after DROP INDEX");
    t = Reopen(folder, c.Format);
    {
        TTableMembers d;
        for (const auto& tag : TagsFor(cdx)) d.Constraints.push_back({0, tag.IndexName, {}});
        TDBFTableMaintenance(*t).AlterTableDropIndex(d);
    }
    t = Reopen(folder, c.Format);
    EXPECT_FALSE(t->HasStructuralIndexFile());
    EXPECT_FALSE(fs::exists(folder + "/T" + t->GetIndexExt()));
    EXPECT_EQ(t->Header().flags & 0x01, 0);
    t->Close();
    (void)before;
}

TEST_P(DBFIndexWrite, ZapEmptiesEveryTag) {
    const TFormatCase c = GetParam();
    bmtest::TempDir dir;
    const std::string folder = dir.path().string();
    auto t = MakeIndexedTable(folder, c.Format, TagsFor(c.Format != dfdBaseIV && c.Format != dfdBaseVII));
    std::mt19937 rng(3);
    std::vector<std::string> names = {"A", "B", "C"};
    std::vector<TRecord> model;
    RandomSteps(*t, model, rng, names, 300);
    t->Close();
    TDBFTableMaintenance(*t).ZapTable();
    model.clear();
    CheckAgainstModel(folder, c.Format, model, "after ZAP");
    t = Reopen(folder, c.Format);
    RandomSteps(*t, model, rng, names, 200);
    t->Close();
    CheckAgainstModel(folder, c.Format, model, "writes after ZAP");
}

// A rolled-back transaction leaves the index file byte for byte as it was;
// a committed one keeps its keys.
TEST_P(DBFIndexWrite, RollbackRestoresTheIndexFile) {
    const TFormatCase c = GetParam();
    bmtest::TempDir dir;
    const std::string folder = dir.path().string();
    auto t = MakeIndexedTable(folder, c.Format, TagsFor(c.Format != dfdBaseIV && c.Format != dfdBaseVII));
    std::mt19937 rng(11);
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) names.push_back(RandomName(rng));
    std::vector<TRecord> model;
    RandomSteps(*t, model, rng, names, 500);
    const std::string indexPath = folder + "/T" + t->GetIndexExt();
    const std::string before = bmtest::ReadFile(indexPath);
    std::vector<TRecord> saved = model;
    t->StartTransaction();
    RandomSteps(*t, model, rng, names, 400);
    t->RollbackTransaction();
    EXPECT_TRUE(bmtest::ReadFile(indexPath) == before) << "the index file changed";
    // Records inserted in the transaction stay as deleted records without keys.
    for (size_t i = saved.size(); i < model.size(); ++i) {
        saved.push_back(model[i]);
        saved.back().Deleted = true;
    }
    t->Close();
    CheckAgainstModel(folder, c.Format, saved, "after ROLLBACK");
    t = Reopen(folder, c.Format);
    t->StartTransaction();
    RandomSteps(*t, saved, rng, names, 300);
    t->CommitTransaction();
    t->Close();
    CheckAgainstModel(folder, c.Format, saved, "after COMMIT");
}

namespace {
int gFailAt = 0, gCalls = 0;
void FailingHook(TDBFFileOp op, const std::string&) {
    if (op == TDBFFileOp::Write && ++gCalls == gFailAt) throw std::runtime_error("injected failure");
}
}  // namespace

// A write that fails anywhere in the table or the index takes back the
// record and its keys: both files are byte for byte as before.
TEST_P(DBFIndexWrite, FailedWriteTakesBackRecordAndKeys) {
    const TFormatCase c = GetParam();
    bmtest::TempDir dir;
    const std::string folder = dir.path().string();
    auto t = MakeIndexedTable(folder, c.Format, TagsFor(c.Format != dfdBaseIV && c.Format != dfdBaseVII));
    std::mt19937 rng(5);
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) names.push_back(RandomName(rng));
    std::vector<TRecord> model;
    RandomSteps(*t, model, rng, names, 600);
    const std::string indexPath = folder + "/T" + t->GetIndexExt();
    int failures = 0;
    for (int at = 1; at < 200; ++at) {
        const std::string table = bmtest::ReadFile(folder + "/T.DBF");
        const std::string index = bmtest::ReadFile(indexPath);
        TRecord r = RandomRecord(rng, names);
        const bool edit = at % 2 == 0;
        const int no = int(rng() % model.size());
        if (edit) r.Deleted = model[size_t(no)].Deleted;
        gCalls = 0;
        gFailAt = 1 + at % 14;  // every write of an insert or edit in turn
        SetDBFFileFaultHook(FailingHook);
        std::string err;
        try {
            if (edit) {
                t->SetRecno(no);
                auto v = ValuesOf(r, *t);
                t->EditRecord(v);
            } else {
                auto v = ValuesOf(r, *t);
                t->InsertRecord(v);
            }
        } catch (const std::exception& e) {
            err = e.what();
        }
        SetDBFFileFaultHook(nullptr);
        if (err.empty()) {
            if (edit) model[size_t(no)] = r;
            else model.push_back(r);
            continue;
        }
        ++failures;
        EXPECT_EQ(err, "injected failure");
        EXPECT_TRUE(bmtest::ReadFile(folder + "/T.DBF") == table) << "table changed, write " << at;
        EXPECT_TRUE(bmtest::ReadFile(indexPath) == index) << "index changed, write " << at;
        EXPECT_EQ(t->GetRecordCount(), int(model.size()));
    }
    EXPECT_GT(failures, 100);
    t->Close();
    CheckAgainstModel(folder, c.Format, model, "after the failures");
}

namespace {

// Checks every tag of a table's index against the table itself: each record
// that is not deleted and passes the filter listed once, keys in order and
// equal to the record's key, and the same entries as XBase::Index reads.
void CheckAgainstTable(const std::string& folder, const std::string& base) {
    auto t = OpenDBFTable(folder, base, dfAuto, dpDefault, cmReadOnly);
    t->Open();
    auto index = OpenStructuralIndex(*t);
    ASSERT_TRUE(index);
    std::vector<std::string> specs;
    for (int i = 0; i < index->GetIndexCount(); ++i)
        specs.push_back(
            index->GetIndexName(i) + "=" +
            (index->GetIndexKeyType(i) == 'D' ? std::string("N") : std::string(1, index->GetIndexKeyType(i))));
    const auto dump = PerlXBaseIndexPresent() ? PerlDump(index->FileName(), specs) : std::map<std::string, TPerlTag>();
    for (int i = 0; i < index->GetIndexCount(); ++i) {
        SCOPED_TRACE("tag " + index->GetIndexName(i) + " (" + index->Tag(i).Expression + ")");
        const auto entries = index->AllEntries(i);
        std::map<uint32_t, int> count;
        for (size_t k = 0; k < entries.size(); ++k) {
            ++count[entries[k].RecNo];
            if (k > 0) {
                ASSERT_LE(index->CompareKeys(i, entries[k - 1].Key, entries[k].Key), 0) << "entry " << k;
            }
            t->SetRecno(int(entries[k].RecNo) - 1);
            ASSERT_TRUE(t->ReadRecord());
            if (!t->RecordDeleted()) {
                EXPECT_EQ(bmtest::Hex(index->RecordKey(i)), bmtest::Hex(entries[k].Key));
            }
        }
        for (t->First(); !t->EOF_(); t->Next()) {
            ASSERT_TRUE(t->ReadRecord());
            const uint32_t r = uint32_t(t->RecNo() + 1);
            if (t->RecordDeleted()) {
                EXPECT_LE(count[r], 1) << "record " << r;
                continue;
            }
            const bool in = index->RecordInFilter(i);
            if (index->Tag(i).Unique) EXPECT_LE(count[r], in ? 1 : 0) << "record " << r;
            else EXPECT_EQ(count[r], in ? 1 : 0) << "record " << r;
        }
        if (dump.empty()) continue;
        const auto& theirs = dump.at(index->GetIndexName(i));
        if (!theirs.error.empty()) continue;
        std::vector<uint32_t> a, b;
        for (const auto& e : entries) a.push_back(e.RecNo);
        for (const auto& e : theirs.entries) b.push_back(e.first);
        EXPECT_EQ(a, b);
    }
}

// Whether every tag lists every live record once (the file is up to date
// and its tags can be kept).
bool IndexUpToDate(const std::string& folder, const std::string& base, std::string& why) {
    auto t = OpenDBFTable(folder, base, dfAuto, dpDefault, cmReadOnly);
    t->Open();
    auto index = OpenStructuralIndex(*t);
    if (!index) {
        why = "the header names no index file";
        return false;
    }
    for (int i = 0; i < index->GetIndexCount(); ++i) {
        if (!index->CanMaintain(i, why)) return false;
        if (index->Tag(i).Unique) continue;
        std::set<uint32_t> listed;
        for (const auto& e : index->AllEntries(i)) listed.insert(e.RecNo);
        for (t->First(); !t->EOF_(); t->Next()) {
            if (!t->ReadRecord()) break;
            if (t->RecordDeleted()) continue;
            bool in = false;
            try {
                in = index->RecordInFilter(i);
            } catch (const std::exception& e) {
                why = e.what();
                return false;
            }
            if (in != (listed.count(uint32_t(t->RecNo() + 1)) == 1)) {
                why = "tag " + index->GetIndexName(i) + " is stale";
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Real FoxPro and Visual FoxPro tables (copies): records inserted and edited
// here land in index files other programs wrote, and every tag stays right.
TEST(DBFIndexWriteSamples, InsertsAndEditsKeepRealIndexFiles) {
    BM_REQUIRE_SHARED();
    const fs::path root = fs::path(bmtest::SharedDir()) / "dbf-samples" / "files";
    int tablesWritten = 0;
    std::vector<std::string> notes;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string ext = e.path().extension().string();
        for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        if (!e.is_regular_file() || ext != ".cdx") continue;
        const fs::path folder = e.path().parent_path();
        fs::path tablePath;
        for (const auto& f : fs::directory_iterator(folder)) {
            std::string fe = f.path().extension().string();
            for (char& ch : fe) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            if (fe == ".dbf" && f.path().stem() == e.path().stem()) tablePath = f.path();
        }
        if (tablePath.empty()) continue;
        SCOPED_TRACE(tablePath.string());
        bmtest::TempDir dir;
        for (const auto& f : fs::directory_iterator(folder))
            if (f.path().stem() == e.path().stem()) fs::copy_file(f.path(), dir.path() / f.path().filename());
        const std::string base = tablePath.filename().string();
        std::string why;
        bool ok = false;
        try {
            ok = IndexUpToDate(dir.path().string(), base, why);
        } catch (const std::exception& ex) {
            why = ex.what();
        }
        if (!ok) {
            notes.push_back(tablePath.string() + ": left alone: " + why);
            continue;
        }
        auto t = OpenDBFTable(dir.path().string(), base, dfAuto, dpDefault, cmExclusive);
        t->Open();
        const int n = t->GetRecordCount();
        if (n == 0) continue;
        std::mt19937 rng(17);
        int done = 0;
        for (int step = 0; step < 60; ++step) {
            // Values of one record, written as a new record or over another.
            const int from = int(rng() % unsigned(t->GetRecordCount()));
            t->SetRecno(from);
            ASSERT_TRUE(t->ReadRecord());
            std::vector<TVirtualValue> v(size_t(t->FieldCount()));
            for (int f = 0; f < t->FieldCount(); ++f) {
                if (t->IsNullFlagsField(f)) continue;
                TDBFValue value;
                t->ReadField(f, value);
                v[size_t(f)] = VirtualValueOf(value);
            }
            try {
                if (step % 3 == 2) {
                    t->SetRecno(int(rng() % unsigned(n)));
                    t->EditRecord(v);
                } else {
                    t->InsertRecord(v);
                }
                ++done;
            } catch (const std::exception& ex) {
                // Candidate keys refuse copies; nothing else may fail.
                const std::string what = ex.what();
                EXPECT_NE(what.find("candidate"), std::string::npos) << what;
            }
        }
        t->Close();
        CheckAgainstTable(dir.path().string(), base);
        if (done > 0) ++tablesWritten;
    }
    for (const auto& n : notes) std::printf("note: %s\n", n.c_str());
    std::printf("sample tables written through their index files: %d\n", tablesWritten);
    EXPECT_GE(tablesWritten, 3);
}

// Writes that would leave a tag wrong are refused before anything is
// written, naming the record, the tag and the reason.
TEST(DBFIndexWriteRefusals, TagsThatCannotBeKeptRefuseTheWrite) {
    struct TCase {
        const char* Name;
        TDBFFormat Format;
        TIndexFieldValue Tag;
        bool OtherTable;     // the tag names a field only another table has
        const char* Insert;  // error of the first insert ("" when it succeeds)
        const char* Second;  // error of a second insert of the same values
    };
    auto tag = [](int field, const char* name, const char* expr, const char* filter, bool candidate) {
        TIndexFieldValue v;
        v.FieldNo = field;
        v.IndexName = name;
        v.Expression = expr;
        v.Filter = filter;
        v.Candidate = candidate;
        return v;
    };
    const TCase cases[] = {
        {"missing field", dfVisualFoxPro, tag(4, "EXTRA", "", "", false), true,
         "index EXTRA of *T.CDX cannot be kept up to date: its key expression \"extra\" cannot be evaluated: the "
         "table has no field EXTRA",
         ""},
        {"missing field MDX", dfdBaseIV, tag(4, "EXTRA", "", "", false), true,
         "cannot be kept up to date: its key expression \"EXTRA\" cannot be evaluated: the table has no field EXTRA",
         ""},
        {"division by zero", dfVisualFoxPro, tag(-1, "RATIO", "NUM/(NUM-NUM)", "", false), false,
         "the key of index RATIO (num/(num-num)) cannot be computed for it: Division by zero", ""},
        {"division by zero MDX", dfdBaseIV, tag(-1, "RATIO", "NUM/(NUM-NUM)", "", false), false,
         "the key of index RATIO (NUM/(NUM-NUM)) cannot be computed for it: Division by zero", ""},
        {"filter of the wrong type", dfFoxPro2, tag(0, "NAMEF", "", "NUM > 'abc'", false), false,
         "the key of index NAMEF (name) cannot be computed for it: Invalid arguments for comparison", ""},
        {"candidate", dfVisualFoxPro, tag(3, "CCODE", "", "", true), false, "",
         "its key of the candidate index CCODE (code) is already in the table"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        bmtest::TempDir dir;
        const std::string folder = dir.path().string();
        std::unique_ptr<TDBFDBase> t;
        if (c.OtherTable) {
            // The index file is made for a table with one field more.
            {
                auto other = CreateDBFTable(c.Format, folder, "O.DBF", dpWesternEuropeanANSI, cmExclusive);
                TTableMembers m;
                m.Columns = {{"NAME", "CHAR", false, "", 12, 0, false},
                             {"NUM", "NUMERIC", false, "", 8, 2, false},
                             {"DT", "DATE", false, "", 0, 0, false},
                             {"CODE", "CHAR", false, "", 3, 0, false},
                             {"EXTRA", "CHAR", false, "", 5, 0, false}};
                TDBFTableMaintenance(*other).CreateTable(m);
            }
            t = MakeIndexedTable(folder, c.Format, {});
            t->Close();
            auto other = OpenDBFTable(folder, "O.DBF", c.Format, dpWesternEuropeanANSI, cmExclusive);
            auto index = NewStructuralIndex(*other, folder + "/T" + t->GetIndexExt());
            index->Create({c.Tag});
            index->Close();
            t = Reopen(folder, c.Format);
        } else {
            t = MakeIndexedTable(folder, c.Format, {c.Tag});
        }
        const std::string indexPath = folder + "/T" + t->GetIndexExt();
        TRecord r;
        r.Name = "N\xC3\xA9";
        r.Cents = 1250;
        r.Date = 20240229;
        r.Code = "AB";
        for (const char* expected : {c.Insert, c.Second}) {
            const std::string table = bmtest::ReadFile(folder + "/T.DBF");
            const std::string index = bmtest::ReadFile(indexPath);
            const int count = t->GetRecordCount();
            auto v = ValuesOf(r, *t);
            const std::string err = bmtest::ErrorOf([&] { t->InsertRecord(v); });
            if (std::string(expected).empty()) {
                EXPECT_EQ(err, "<no error>");
                continue;
            }
            std::string want = expected;
            if (want.find('*') != std::string::npos) want = want.substr(want.find('*') + 1);
            EXPECT_NE(err.find("Writing record " + std::to_string(count + 1) + " into table "), std::string::npos)
                << err;
            EXPECT_NE(err.find(want), std::string::npos) << err;
            EXPECT_EQ(t->GetRecordCount(), count);
            EXPECT_TRUE(bmtest::ReadFile(folder + "/T.DBF") == table) << "the table changed";
            EXPECT_TRUE(bmtest::ReadFile(indexPath) == index) << "the index changed";
            break;
        }
    }
}

// Candidate keys: an edit may keep its own key but not take another's.
TEST(DBFIndexWriteRefusals, CandidateKeysStayUnique) {
    bmtest::TempDir dir;
    const std::string folder = dir.path().string();
    TIndexFieldValue cand;
    cand.FieldNo = 3;
    cand.IndexName = "CCODE";
    cand.Candidate = true;
    auto t = MakeIndexedTable(folder, dfVisualFoxPro, {cand});
    TRecord a{"A", 100, 20200101, "A", false}, b{"B", 200, 20200102, "B", false};
    auto va = ValuesOf(a, *t), vb = ValuesOf(b, *t);
    t->InsertRecord(va);
    t->InsertRecord(vb);
    a.Name = "A2";
    va = ValuesOf(a, *t);
    t->SetRecno(0);
    EXPECT_NO_THROW(t->EditRecord(va));
    t->SetRecno(1);
    EXPECT_NE(bmtest::ErrorOf([&] { t->EditRecord(va); }).find("candidate index CCODE"), std::string::npos);
    t->SetRecno(1);
    ASSERT_TRUE(t->ReadRecord());
    EXPECT_EQ(t->GetFieldAsString(3), "B");
    t->Close();
    CheckAgainstTable(folder, "T.DBF");
}

// Node layouts by hand: the compressed CDX leaf of two keys, MDX block
// sizes, full blocks after ascending inserts, unique tags, and emptied nodes.
TEST(DBFIndexWriteNodes, CdxLeafEncoding) {
    TDBFIndexNode leaf;
    leaf.Entries = {{"AB        ", 1, 0}, {"ABC       ", 2, 0}};
    std::string b;
    ASSERT_TRUE(EncodeCDXNode(leaf, true, 10, ' ', b));
    ASSERT_EQ(b.size(), 512u);
    EXPECT_EQ(bmtest::Hex(b.substr(0, 24)),
              "0300"                                    // root and leaf
              "0200"                                    // two keys
              "FFFFFFFF"                                // no left sibling
              "FFFFFFFF"                                // no right sibling
              "DF01"                                    // 479 bytes free: 488 - 2 entries of 3 bytes - 3 key bytes
              "FFFF0000"                                // 16 record-number bits
              "0F0F"                                    // duplicate and trailing masks
              "10040403");                              // bits: 16, 4, 4; 3 bytes per entry
    EXPECT_EQ(bmtest::Hex(b.substr(24, 6)), "010080"    // record 1, no duplicate, 8 trailing blanks
                                            "020072");  // record 2, 2 duplicate bytes, 7 trailing blanks
    EXPECT_EQ(b.substr(509), "CAB");
    // Keys that do not fit make the encoding fail (the caller splits).
    TDBFIndexNode full;
    for (int i = 0; i < 100; ++i) {
        char k[11];
        std::snprintf(k, sizeof k, "%010d", i * 7919);
        full.Entries.push_back({k, uint32_t(i + 1), 0});
    }
    EXPECT_FALSE(EncodeCDXNode(full, false, 10, ' ', b));
    // Interior nodes hold whole records: 500 bytes of them at most.
    TDBFIndexNode interior;
    interior.IsLeaf = false;
    interior.Entries.assign(27, {"0123456789", 7, 1024});
    EXPECT_TRUE(EncodeCDXNode(interior, false, 10, ' ', b));
    EXPECT_EQ(bmtest::Hex(b.substr(12, 18)), "30313233343536373839"
                                             "00000007"
                                             "00000400");
    interior.Entries.push_back({"0123456789", 7, 1024});
    EXPECT_FALSE(EncodeCDXNode(interior, false, 10, ' ', b));
}

namespace {

// The leaves of a tag in key order: (address, entry count).
std::vector<std::pair<int64_t, int>> Leaves(TDBFIndexFile& index, int idx) {
    std::vector<std::pair<int64_t, int>> out;
    TDBFIndexPosition pos = index.GetLeftmostEntry(idx);
    if (!index.AtEntry(pos, idx) && !index.IncEntryNo(pos, idx)) return out;
    do {
        if (out.empty() || out.back().first != pos.back().Address) out.push_back({pos.back().Address, 0});
        ++out.back().second;
    } while (index.IncEntryNo(pos, idx));
    return out;
}

std::string Key10(int i) {
    char k[16];
    std::snprintf(k, sizeof k, "K%09d", i);
    return k;
}

// A table with one C(10) field and an index of one tag on it, for direct
// use of the index file.
std::unique_ptr<TDBFDBase> KeyTable(const std::string& folder, TDBFFormat format) {
    auto t = CreateDBFTable(format, folder, "K.DBF", dpWesternEuropeanANSI, cmExclusive);
    TTableMembers m;
    m.Columns = {{"K", "CHAR", false, "", 10, 0, true}};
    TDBFTableMaintenance(*t).CreateTable(m);
    t = OpenDBFTable(folder, "K.DBF", format, dpWesternEuropeanANSI, cmExclusive);
    return t;
}

}  // namespace

TEST(DBFIndexWriteNodes, MdxBlocksFillUpOnAscendingInserts) {
    bmtest::TempDir dir;
    auto t = KeyTable(dir.path().string(), dfdBaseIV);
    auto index = NewStructuralIndex(*t, dir.file("K.MDX"));
    TIndexFieldValue v;
    v.FieldNo = 0;
    index->Create({v});
    // KeyRecLen 14 and MaxNumKeys (1024 - 12) div 14 = 72 in the tag header.
    const std::string header = bmtest::ReadFile(dir.file("K.MDX")).substr(size_t(index->Tag(0).HeaderAddress), 24);
    EXPECT_EQ(uint8_t(header[14]) | uint8_t(header[15]) << 8, 72);
    EXPECT_EQ(uint8_t(header[18]) | uint8_t(header[19]) << 8, 14);
    for (int i = 1; i <= 1000; ++i) ASSERT_TRUE(index->Add(0, uint32_t(i), Key10(i)));
    // Appending splits off only the new key: every leaf but the last is full.
    const auto leaves = Leaves(*index, 0);
    ASSERT_EQ(leaves.size(), 14u);
    for (size_t i = 0; i + 1 < leaves.size(); ++i) EXPECT_EQ(leaves[i].second, 72) << "leaf " << i;
    EXPECT_EQ(leaves.back().second, 1000 - 13 * 72);
    // A key inserted into a full leaf splits it in the middle: 72 div 2 + 1 stay.
    ASSERT_TRUE(index->Add(0, 1001, Key10(5) + ""));
    const auto after = Leaves(*index, 0);
    ASSERT_EQ(after.size(), 15u);
    EXPECT_EQ(after[0].second, 37);
    EXPECT_EQ(after[1].second, 36);
    // Deleting every key leaves the tag empty, and a search finds nothing.
    for (int i = 1; i <= 1000; ++i) ASSERT_TRUE(index->Delete(0, uint32_t(i), Key10(i))) << i;
    EXPECT_FALSE(index->Delete(0, 1, Key10(1)));
    ASSERT_EQ(index->AllEntries(0).size(), 1u);
    ASSERT_TRUE(index->Delete(0, 1001, Key10(5)));
    EXPECT_TRUE(index->AllEntries(0).empty());
    EXPECT_FALSE(index->HasKey(0, Key10(5)));
}

TEST(DBFIndexWriteNodes, CdxDeletionsUnlinkEmptiedLeaves) {
    bmtest::TempDir dir;
    auto t = KeyTable(dir.path().string(), dfFoxPro2);
    auto index = NewStructuralIndex(*t, dir.file("K.CDX"));
    TIndexFieldValue v;
    v.FieldNo = 0;
    index->Create({v});
    std::mt19937 rng(1);
    std::vector<int> order(3000);
    for (int i = 0; i < 3000; ++i) order[size_t(i)] = i + 1;
    std::shuffle(order.begin(), order.end(), rng);
    for (int i : order) ASSERT_TRUE(index->Add(0, uint32_t(i), Key10(i % 1500)));  // every key twice
    std::set<int> live(order.begin(), order.end());
    std::shuffle(order.begin(), order.end(), rng);
    int n = 0;
    for (int i : order) {
        ASSERT_TRUE(index->Delete(0, uint32_t(i), Key10(i % 1500))) << i;
        live.erase(i);
        if (++n % 500 != 0 && !live.empty()) continue;
        // The walk through the parents and the walk along the right siblings
        // see the same leaves, none of them empty, in key and record order.
        const auto entries = index->AllEntries(0);
        ASSERT_EQ(entries.size(), live.size());
        std::vector<std::pair<std::string, uint32_t>> expected;
        for (int r : live) expected.push_back({Key10(r % 1500), uint32_t(r)});
        std::sort(expected.begin(), expected.end());
        for (size_t k = 0; k < entries.size(); ++k) {
            ASSERT_EQ(entries[k].Key, expected[k].first);
            ASSERT_EQ(entries[k].RecNo, expected[k].second);
        }
        const auto leaves = Leaves(*index, 0);
        const std::string file = bmtest::ReadFile(dir.file("K.CDX"));
        int64_t at = leaves.empty() ? -1 : leaves.front().first;
        for (size_t k = 0; k < leaves.size(); ++k) {
            ASSERT_EQ(at, leaves[k].first) << "leaf " << k;
            const int count = uint8_t(file[size_t(at) + 2]) | uint8_t(file[size_t(at) + 3]) << 8;
            EXPECT_EQ(count, leaves[k].second);
            at = int32_t(DBFGetLE32(file.data() + at + 8));
        }
        if (!leaves.empty() && leaves.size() > 1) {
            EXPECT_EQ(at, -1);
        }
    }
    // The root is an empty leaf root again.
    const std::string file = bmtest::ReadFile(dir.file("K.CDX"));
    const int64_t root = index->Tag(0).Root;
    EXPECT_EQ(bmtest::Hex(file.substr(size_t(root), 4)), "03000000");
}

TEST(DBFIndexWriteNodes, UniqueTagsKeepTheFirstRecordOfAKey) {
    for (TDBFFormat format : {dfFoxPro2, dfdBaseIV}) {
        bmtest::TempDir dir;
        auto t = KeyTable(dir.path().string(), format);
        const std::string path = dir.file(std::string("K") + t->GetIndexExt());
        auto index = NewStructuralIndex(*t, path);
        TIndexFieldValue v;
        v.FieldNo = 0;
        v.Unique = true;
        index->Create({v});
        EXPECT_TRUE(index->Add(0, 1, Key10(1)));
        const std::string before = bmtest::ReadFile(path);
        EXPECT_FALSE(index->Add(0, 2, Key10(1)));
        EXPECT_TRUE(bmtest::ReadFile(path) == before);
        EXPECT_EQ(index->RecordsOfKey(0, Key10(1)), std::vector<uint32_t>{1});
    }
}
