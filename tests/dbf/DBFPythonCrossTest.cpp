// Write-then-read checks against an independent implementation: tables
// written by Debian's python3-dbf (dBase III, Clipper, FoxPro, Visual
// FoxPro, all with memos and a Cyrillic code page) must read back exactly,
// and what the engine writes into such tables must read back in
// python3-dbfread and python3-dbf.
#include "JsonLite.h"
#include "dbf/UDBFTableFactory.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Table stems the fixture script creates, one per format. The tests index this array in step with
// their own per-format arrays, so the order matters.
const char* const kTypes[] = {"db3", "clp", "fp", "vfp"};

// Joins 150 entries of the form "строка NNNN; " with a four-digit zero-padded counter, so i=7
// gives "строка 0007; ". The text ends in a blank, which is why the dump comparison later drops
// its last character.
std::string LongMemo() {
    std::string s;
    char buf[64];
    for (int i = 0; i < 150; ++i) {
        // One entry is 19 bytes in UTF-8 (six two-byte letters plus 7 ASCII bytes), so the 64-byte
        // buffer has room.
        snprintf(buf, sizeof buf, "строка %04d; ", i);
        s += buf;
    }
    return s;
}

// python3-dbf and python3-dbfread importable by /usr/bin/python3 (asked once).
bool HavePython() {
    // A static local is initialised once, on the first call, so later tests do not start Python
    // again. std::system returns 0 only if both modules import.
    static const bool have =
        fs::exists("/usr/bin/python3") && std::system("/usr/bin/python3 -c 'import dbf, dbfread' >/dev/null 2>&1") == 0;
    return have;
}

// Path of the Python helper. Its first argument is a mode word (make, empty, dump, pydbf or
// dbfread), followed by the mode's arguments.
std::string Script() { return bmtest::SourceDir() + "/tests/dbf/pydbf_fixture.py"; }

std::string RunCommand(const std::string& cmd) { return bmtest::CommandOutput(cmd); }

// Runs the helper's dump mode and parses each non-empty output line as one JSON object, in record
// order. Stderr is merged in, so error text also goes to the parser.
std::vector<TJson> Dump(const std::string& file) {
    std::vector<TJson> recs;
    std::istringstream in(RunCommand("/usr/bin/python3 " + Script() + " dump '" + file + "' 2>&1"));
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) recs.push_back(TJsonParser::Parse(line));
    return recs;
}

// Looks up a field by name in the current record. An unknown name fails the test through EXPECT,
// but a default value is still returned so the caller's own checks can go on.
TDBFValue Field(TDBFDBase& t, const std::string& name) {
    const int f = t.GetFieldNo(name);
    EXPECT_GE(f, 0) << name;
    TDBFValue v;
    if (f >= 0) t.ReadField(f, v);
    return v;
}

// Same line-per-record parsing as Dump, using the helper's pydbf mode instead.
std::vector<TJson> PyDbf(const std::string& file) {
    std::vector<TJson> recs;
    std::istringstream in(RunCommand("/usr/bin/python3 " + Script() + " pydbf '" + file + "' 2>&1"));
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) recs.push_back(TJsonParser::Parse(line));
    return recs;
}

// Places values given by field name into the table's field order. Fields not named keep a
// default-constructed TVirtualValue, which these tests expect to be stored as empty or null.
std::vector<TVirtualValue> Values(TDBFDBase& t, const std::map<std::string, TVirtualValue>& byName) {
    std::vector<TVirtualValue> v(size_t(t.FieldCount()));
    for (int i = 0; i < t.FieldCount(); ++i) {
        auto it = byName.find(t.GetFieldName(i));
        if (it != byName.end()) v[size_t(i)] = it->second;
    }
    return v;
}

}  // namespace

TEST(DBFPythonCross, ReadsTablesWrittenByPythonDbf) {
    if (!HavePython()) GTEST_SKIP() << "python3-dbf or python3-dbfread not importable by /usr/bin/python3";
    bmtest::TempDir dir;
    // The make mode writes the fixture tables into the temp folder. Its output is not checked;
    // only the assertions below reveal a failed run.
    RunCommand("/usr/bin/python3 " + Script() + " make '" + dir.path().string() + "'");
    // Formats in kTypes order: the db3 and clp tables are both expected to be detected as dBase
    // III.
    const TDBFFormat expected[] = {dfdBaseIII, dfdBaseIII, dfFoxPro2, dfVisualFoxPro};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(kTypes[k]);
        // dfAuto makes the engine detect the format from the header. The table is opened
        // read-only, so nothing is written back.
        auto t = OpenDBFTable(dir.path().string(), std::string(kTypes[k]) + ".dbf", dfAuto, dpDefault, cmReadOnly);
        t->Open();
        EXPECT_EQ(t->DBFFormat(), expected[k]);
        // 1251 is the Windows Cyrillic code page the fixture tables declare; the Cyrillic text
        // below only matches if it is honoured.
        EXPECT_EQ(t->CodePage(), 1251);
        ASSERT_EQ(t->GetRecordCount(), 3);
        t->First();
        ASSERT_TRUE(t->ReadRecord());
        EXPECT_FALSE(t->RecordDeleted());
        EXPECT_EQ(Field(*t, "NAME").AsText(), "Привет мир");
        TDBFValue amount = Field(*t, "AMOUNT");
        EXPECT_EQ(amount.Kind, vkNumeric);
        EXPECT_EQ(amount.AsText(), "1234567890123.45");
        EXPECT_EQ(Field(*t, "BORN").AsText(), "2024-02-29");
        EXPECT_EQ(Field(*t, "OK").AsText(), "True");
        EXPECT_EQ(Field(*t, "NOTES").AsText(), "Мемо текст ёЁ");
        // CNT, PRICE, STAMP, DBL and OPT exist only in the Visual FoxPro table.
        if (expected[k] == dfVisualFoxPro) {
            EXPECT_EQ(Field(*t, "CNT").Int, 42);
            EXPECT_EQ(Field(*t, "PRICE").AsText(), "12.5");
            EXPECT_EQ(Field(*t, "STAMP").AsText(), "2024-01-02 03:04:05");
            EXPECT_EQ(Field(*t, "DBL").Float, 1.25);
            EXPECT_EQ(Field(*t, "OPT").Kind, vkNull);
        }
        t->Next();
        ASSERT_TRUE(t->ReadRecord());
        EXPECT_EQ(Field(*t, "AMOUNT").AsText(), "-0.50");
        EXPECT_EQ(Field(*t, "OK").AsText(), "False");
        // EXPECT_TRUE is used instead of EXPECT_EQ so that a mismatch does not print both
        // multi-kilobyte strings.
        EXPECT_TRUE(Field(*t, "NOTES").AsText() == LongMemo() + " (изменено)")
            << "memo rewritten by python3-dbf differs";
        if (expected[k] == dfVisualFoxPro) {
            EXPECT_EQ(Field(*t, "PRICE").AsText(), "-0.0001");
            EXPECT_EQ(Field(*t, "STAMP").AsText(), "1999-12-31 23:59:59");
            EXPECT_EQ(Field(*t, "OPT").AsText(), "99");
        }
        t->Next();
        ASSERT_TRUE(t->ReadRecord());
        // The third record is deleted but still readable, memo included.
        EXPECT_TRUE(t->RecordDeleted());
        EXPECT_EQ(Field(*t, "NOTES").AsText(), "gone");
        t->Next();
        // Stepping past the third and last record must land on end of file.
        EXPECT_TRUE(t->EOF_());
    }
}

TEST(DBFPythonCross, WritesTablesThatPythonReads) {
    if (!HavePython()) GTEST_SKIP() << "python3-dbf or python3-dbfread not importable by /usr/bin/python3";
    bmtest::TempDir dir;
    // The empty mode creates the same tables with no records, for the engine to fill.
    RunCommand("/usr/bin/python3 " + Script() + " empty '" + dir.path().string() + "'");
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(kTypes[k]);
        const std::string file = dir.file(std::string(kTypes[k]) + ".dbf");
        {
            auto t = OpenDBFTable(dir.path().string(), std::string(kTypes[k]) + ".dbf");
            t->Open();
            // The Visual FoxPro-only fields must only be named when the table has them.
            const bool vfp = t->DBFFormat() == dfVisualFoxPro;
            std::map<std::string, TVirtualValue> a = {{"NAME", TVirtualValue::String("Ёжик в тумане")},
                                                      {"AMOUNT", TVirtualValue::String("1234567890123456.78")},
                                                      {"BORN", TVirtualValue::String("2024-02-29")},
                                                      {"OK", TVirtualValue::Integer(1)},
                                                      {"NOTES", TVirtualValue::String(LongMemo())}};
            if (vfp) {
                a["CNT"] = TVirtualValue::Integer(-42);
                a["PRICE"] = TVirtualValue::String("922337203685.4775");
                a["STAMP"] = TVirtualValue::String("2024-01-02 03:04:05");
                a["DBL"] = TVirtualValue::Float_(-2.75);
            }
            auto va = Values(*t, a);
            t->InsertRecord(va);
            // This record leaves BORN unset, which the dump later checks as null.
            std::map<std::string, TVirtualValue> b = {{"NAME", TVirtualValue::String("before")},
                                                      {"AMOUNT", TVirtualValue::Float_(-0.125)},
                                                      {"NOTES", TVirtualValue::String("short memo")}};
            if (vfp) b["OPT"] = TVirtualValue::Integer(5);
            auto vb = Values(*t, b);
            t->InsertRecord(vb);
            auto vc = Values(*t, {{"NAME", TVirtualValue::String("to delete")}});
            t->InsertRecord(vc);

            // Edit the second record; its memo is written unchanged and must not grow the memo file.
            const auto memoSize = fs::file_size(t->MemoFileName());
            b["NAME"] = TVirtualValue::String("after");
            // OPT was 5 at insert; the edit turns it to null, and the engine's own read-back below
            // checks that.
            if (vfp) b["OPT"] = TVirtualValue::Null();
            auto vb2 = Values(*t, b);
            // Record numbers are zero-based here: 1 is the second record, the one later dumped
            // with NAME "after".
            t->SetRecno(1);
            t->EditRecord(vb2);
            EXPECT_EQ(fs::file_size(t->MemoFileName()), memoSize);
            t->SetRecno(2);
            // Marks the third record, "to delete", as deleted.
            t->SetRecordDeleted(true);

            // An insert rolled back stays as a deleted record.
            t->StartTransaction();
            auto vd = Values(*t, {{"NAME", TVirtualValue::String("rolled back")}});
            t->InsertRecord(vd);
            t->RollbackTransaction();
        }
        // The engine's table has gone out of scope with the inner block before Python reads the
        // file.
        const std::vector<TJson> recs = Dump(file);
        // The dump mode marks a record with _disagree when the two Python libraries read it
        // differently.
        for (const auto& r : recs) ASSERT_EQ(r.Find("_disagree"), nullptr) << "python3-dbf and dbfread disagree";
        ASSERT_EQ(recs.size(), 4u);
        const TJson& ra = recs[0];
        EXPECT_EQ(ra.Find("NAME")->text, "Ёжик в тумане");
        // Both sides go through strtod, so Python's formatting of the number does not matter, only
        // the nearest double.
        EXPECT_EQ(std::strtod(ra.Find("AMOUNT")->text.c_str(), nullptr), 1234567890123456.78);
        EXPECT_EQ(ra.Find("BORN")->text, "2024-02-29");
        EXPECT_TRUE(ra.Find("OK")->b);
        std::string memo = LongMemo();
        memo.pop_back();  // the dump strips trailing blanks
        EXPECT_TRUE(ra.Find("NOTES")->text == memo) << "long memo differs";
        const TJson& rb = recs[1];
        EXPECT_EQ(rb.Find("NAME")->text, "after");
        EXPECT_EQ(rb.Find("AMOUNT")->text, "-0.13");  // rounded half away from zero to the 2 decimals
        // BORN was never given for this record, so it must come back as null.
        EXPECT_EQ(rb.Find("BORN")->kind, TJson::Null);
        EXPECT_EQ(rb.Find("NOTES")->text, "short memo");
        // Deleted records are still listed by the dump, with their field values intact.
        EXPECT_TRUE(recs[2].Find("_deleted")->b);
        EXPECT_EQ(recs[2].Find("NAME")->text, "to delete");
        EXPECT_TRUE(recs[3].Find("_deleted")->b);
        EXPECT_EQ(recs[3].Find("NAME")->text, "rolled back");
        if (std::string(kTypes[k]) == "vfp") {
            EXPECT_EQ(ra.Find("CNT")->text, "-42");
            EXPECT_EQ(ra.Find("PRICE")->text, "922337203685.4775");
            // The Python side renders datetimes in ISO form with a 'T' separator, unlike the
            // engine's text with a space.
            EXPECT_EQ(ra.Find("STAMP")->text, "2024-01-02T03:04:05");
            EXPECT_EQ(ra.Find("DBL")->text, "-2.75");
        }

        // And the engine reads its own output exactly, including the digits a double cannot hold.
        auto t = OpenDBFTable(dir.path().string(), std::string(kTypes[k]) + ".dbf", dfAuto, dpDefault, cmReadOnly);
        t->Open();
        t->First();
        ASSERT_TRUE(t->ReadRecord());
        EXPECT_EQ(Field(*t, "AMOUNT").AsText(), "1234567890123456.78");
        EXPECT_EQ(Field(*t, "NAME").AsText(), "Ёжик в тумане");
        t->Next();
        ASSERT_TRUE(t->ReadRecord());
        if (t->DBFFormat() == dfVisualFoxPro) {
            // OPT was nulled by the edit, and the engine's reader must see that too.
            EXPECT_EQ(Field(*t, "OPT").Kind, vkNull);
        }
    }
}

TEST(DBFPythonCross, ReadsNullsWrittenByPythonDbf) {
    if (!HavePython()) GTEST_SKIP() << "python3-dbf or python3-dbfread not importable by /usr/bin/python3";
    bmtest::TempDir dir;
    // Besides the four format tables, the make mode writes vfpnull.dbf, whose fields are all
    // nullable.
    RunCommand("/usr/bin/python3 " + Script() + " make '" + dir.path().string() + "'");
    auto t = OpenDBFTable(dir.path().string(), "vfpnull.dbf", dfAuto, dpDefault, cmReadOnly);
    t->Open();
    ASSERT_EQ(t->GetRecordCount(), 2);
    t->First();
    ASSERT_TRUE(t->ReadRecord());
    // Every field type, including the logical L and the memo M, must read as null in the first
    // record.
    for (const char* f : {"ID", "NAME", "D", "L", "M", "N", "T", "Y", "B"}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(Field(*t, f).Kind, vkNull);
    }
    t->Next();
    ASSERT_TRUE(t->ReadRecord());
    const std::map<std::string, std::string> expected = {
        {"ID", "7"},     {"NAME", "zürich"},           {"D", "2001-02-03"}, {"L", "False"}, {"M", "mémo"},
        {"N", "-12.34"}, {"T", "2001-02-03 04:05:06"}, {"Y", "5.0001"},     {"B", "0.5"}};
    for (const auto& [name, text] : expected) EXPECT_EQ(Field(*t, name).AsText(), text) << name;
}

TEST(DBFPythonCross, WritesNullsAndAutoincrementThatPythonDbfReads) {
    if (!HavePython()) GTEST_SKIP() << "python3-dbf or python3-dbfread not importable by /usr/bin/python3";
    bmtest::TempDir dir;
    RunCommand("/usr/bin/python3 " + Script() + " empty '" + dir.path().string() + "'");
    {
        auto t = OpenDBFTable(dir.path().string(), "vfpnull.dbf");
        t->Open();
        // A vector of default values, so the first record is inserted with every field null.
        std::vector<TVirtualValue> nulls(size_t(t->FieldCount()));
        t->InsertRecord(nulls);
        auto full = Values(*t, {{"ID", TVirtualValue::Integer(-3)},
                                {"NAME", TVirtualValue::String("Größe")},
                                {"D", TVirtualValue::String("2030-12-31")},
                                {"L", TVirtualValue::Integer(1)},
                                {"M", TVirtualValue::String("mémo écrit")},
                                {"N", TVirtualValue::String("-9999.99")},
                                {"T", TVirtualValue::String("2030-12-31 23:59:58")},
                                {"Y", TVirtualValue::String("-0.0001")},
                                {"B", TVirtualValue::Float_(1e-300)}});
        t->InsertRecord(full);
        // Edit: the first record gets values, the second loses some to null.
        t->SetRecno(0);
        auto some = Values(*t, {{"NAME", TVirtualValue::String("set")}, {"M", TVirtualValue::String("new memo")}});
        t->EditRecord(some);
        t->SetRecno(1);
        // full is in field order (built by Values), so GetFieldNo gives the index of each value to
        // null.
        full[size_t(t->GetFieldNo("D"))] = TVirtualValue::Null();
        full[size_t(t->GetFieldNo("M"))] = TVirtualValue::Null();
        t->EditRecord(full);
    }
    const std::vector<TJson> recs = PyDbf(dir.file("vfpnull.dbf"));
    ASSERT_EQ(recs.size(), 2u);
    // NAME and M are left out of this loop because the edit gave them values.
    for (const char* f : {"ID", "D", "L", "N", "T", "Y", "B"}) EXPECT_EQ(recs[0].Find(f)->kind, TJson::Null) << f;
    EXPECT_EQ(recs[0].Find("NAME")->text, "set");
    EXPECT_EQ(recs[0].Find("M")->text, "new memo");
    const TJson& r = recs[1];
    EXPECT_EQ(r.Find("ID")->text, "-3");
    EXPECT_EQ(r.Find("NAME")->text, "Größe");
    EXPECT_EQ(r.Find("D")->kind, TJson::Null);
    EXPECT_TRUE(r.Find("L")->b);
    EXPECT_EQ(r.Find("M")->kind, TJson::Null);
    EXPECT_EQ(r.Find("N")->text, "-9999.99");
    EXPECT_EQ(r.Find("T")->text, "2030-12-31T23:59:58");
    EXPECT_EQ(r.Find("Y")->text, "-0.0001");
    // 1e-300 lies far outside single precision, so it only survives if B keeps a full double.
    EXPECT_EQ(std::strtod(r.Find("B")->text.c_str(), nullptr), 1e-300);

    {
        auto t = OpenDBFTable(dir.path().string(), "vfpai.dbf");
        t->Open();
        for (int k = 0; k < 3; ++k) {
            auto v = Values(*t, {{"NAME", TVirtualValue::String("n" + std::to_string(k))}});
            t->InsertRecord(v);
            // InsertRecord writes the assigned autoincrement back into v (ID is field 0). With the
            // fixture's start and step this gives 100, 110 and 120.
            EXPECT_EQ(v[0].Int, 100 + 10 * k);
        }
    }
    const std::vector<TJson> ai = Dump(dir.file("vfpai.dbf"));
    ASSERT_EQ(ai.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(ai[size_t(k)].Find("ID")->text, std::to_string(100 + 10 * k));
        EXPECT_EQ(ai[size_t(k)].Find("NAME")->text, "n" + std::to_string(k));
    }
    const std::string bytes = bmtest::ReadFile(dir.file("vfpai.dbf"));
    // The first field descriptor starts after the 32-byte header, and its next-autoincrement value
    // sits at offset 19, as TRawTable::Bytes lays it out. After 120 the next value is 130; only
    // its low byte is checked.
    EXPECT_EQ(uint8_t(bytes[32 + 19]), 130) << "the descriptor's next value moved on";
}

// Real tables of several formats (copied into a temporary folder): the
// engine appends a copy of the first record with a new memo, rewrites the
// first record's memo with a text spanning several blocks and deletes the
// second record; dbfread must then read exactly that.
TEST(DBFPythonCross, WritesIntoRealTablesThatDbfreadReads) {
    BM_REQUIRE_SHARED();
    if (!HavePython()) GTEST_SKIP() << "python3-dbf or python3-dbfread not importable by /usr/bin/python3";
    const std::string root = bmtest::SharedDir() + "/dbf-samples/files/";
    if (!fs::is_directory(root)) GTEST_SKIP() << "no dbf-samples in the shared folder";
    struct TCase {
        std::string rel;
        TDBFFormat format;
    };
    const std::vector<TCase> cases = {
        {"DANS-KNAW+dans-dbf-lib/src/test/resources/dbase3plus/cars/cars.dbf", dfdBaseIII},
        {"DANS-KNAW+dans-dbf-lib/src/test/resources/dbase4/cars/cars.DBF", dfClipper},
        {"DANS-KNAW+dans-dbf-lib/src/test/resources/foxpro26/cars/cars.DBF", dfFoxPro2},
        {"infused+dbf/spec/fixtures/dbase_8b.dbf", dfdBaseV},
        {"infused+dbf/spec/fixtures/dbase_30.dbf", dfVisualFoxPro},
        {"yortus+DBFFile/test/fixtures/vfp9_memo_bs1.dbf", dfVisualFoxPro},
    };
    std::string longText;
    // 120 lines of about 46 bytes each, over 5 KB, so the memo spans several blocks at any of the
    // block sizes used.
    for (int i = 0; i < 120; ++i) longText += "line " + std::to_string(i) + " of a long memo written by the engine\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel);
        bmtest::TempDir dir;
        const fs::path src = fs::path(root) / c.rel;
        const std::string stem = src.stem().string();
        // Copies every file whose stem matches case-insensitively and has the same length, so
        // cars.DBF brings its memo file but a name like cars2 does not match.
        for (const auto& e : fs::directory_iterator(src.parent_path())) {
            const std::string s = e.path().stem().string();
            if (s.size() == stem.size() && strcasecmp(s.c_str(), stem.c_str()) == 0)
                fs::copy_file(e.path(), dir.path() / e.path().filename());
        }
        const std::string name = src.filename().string();
        int count = 0;
        std::vector<int> memoFields;
        {
            auto t = OpenDBFTable(dir.path().string(), name);
            t->Open();
            ASSERT_EQ(t->DBFFormat(), c.format);
            count = t->GetRecordCount();
            ASSERT_GE(count, 2);
            for (int f = 0; f < t->FieldCount(); ++f)
                if (t->GetFieldType(f) == 'M') memoFields.push_back(f);
            ASSERT_FALSE(memoFields.empty());
            t->First();
            ASSERT_TRUE(t->ReadRecord());
            std::vector<TVirtualValue> copy;
            TDBFValue v;
            for (int f = 0; f < t->FieldCount(); ++f) {
                t->ReadField(f, v);
                copy.push_back(VirtualValueOf(v));
            }
            // Each memo field gets distinct new text, so the appended record needs new memo blocks
            // instead of sharing the original's.
            for (int f : memoFields) copy[size_t(f)] = TVirtualValue::String("appended memo " + std::to_string(f));
            t->InsertRecord(copy);
            // After the insert, the test moves back to the first record and rereads it, so the
            // edit starts from its stored values.
            t->SetRecno(0);
            ASSERT_TRUE(t->ReadRecord());
            std::vector<TVirtualValue> edit;
            for (int f = 0; f < t->FieldCount(); ++f) {
                t->ReadField(f, v);
                edit.push_back(VirtualValueOf(v));
            }
            for (int f : memoFields) edit[size_t(f)] = TVirtualValue::String(longText);
            t->SetRecno(0);
            t->EditRecord(edit);
            // The second record is deleted, which dbfread must report as _deleted.
            t->SetRecno(1);
            t->SetRecordDeleted(true);
        }
        // A read-only handle stays open to give the code page and field numbers. For example, code
        // page 1252 becomes the encoding name "cp1252" passed to dbfread.
        auto tableCp = OpenDBFTable(dir.path().string(), name, dfAuto, dpDefault, cmReadOnly);
        const std::string enc = "cp" + std::to_string(tableCp->CodePage());
        std::vector<TJson> recs;
        {
            std::istringstream in(
                RunCommand("/usr/bin/python3 " + Script() + " dbfread '" + dir.file(name) + "' " + enc + " 2>&1"));
            std::string line;
            while (std::getline(in, line))
                if (!line.empty()) recs.push_back(TJsonParser::Parse(line));
        }
        // All original records plus the one appended; the appended record is last, at index count.
        ASSERT_EQ(int(recs.size()), count + 1);
        EXPECT_FALSE(recs[0].Find("_deleted")->b);
        EXPECT_TRUE(recs[1].Find("_deleted")->b);
        const TJson& first = recs[0];
        const TJson& added = recs[size_t(count)];
        EXPECT_FALSE(added.Find("_deleted")->b);
        std::string trimmedLong = longText;
        // The trailing CR LF is removed because cut() strips those characters from the text that
        // is read back.
        while (!trimmedLong.empty() && (trimmedLong.back() == '\n' || trimmedLong.back() == '\r'))
            trimmedLong.pop_back();
        for (const auto& [key, value] : first.members) {
            // _deleted and _NULLFLAGS are bookkeeping keys, not copied fields, so they are not
            // compared.
            if (key == "_deleted" || key == "_NULLFLAGS") continue;
            // A name the engine does not know gives -1, which matches no memo field, so it is
            // compared as a plain value.
            const int f = tableCp->GetFieldNo(key);
            const TJson* a = added.Find(key);
            ASSERT_NE(a, nullptr) << key;
            if (std::find(memoFields.begin(), memoFields.end(), f) != memoFields.end()) {
                // dbfread reads dBase IV memo blocks 8 bytes too far (zero
                // padding); the dump strips trailing blanks.
                auto cut = [](std::string s) {
                    while (!s.empty() && (s.back() == '\0' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
                    return s;
                };
                EXPECT_EQ(cut(value.text), trimmedLong) << key;
                EXPECT_EQ(cut(a->text), "appended memo " + std::to_string(f)) << key;
            } else {
                // Non-memo fields of the appended record were copied from the first record through
                // VirtualValueOf, so they must match its dbfread output exactly.
                EXPECT_EQ(a->kind, value.kind) << key;
                EXPECT_EQ(a->text, value.text) << key;
                EXPECT_EQ(a->b, value.b) << key;
            }
        }
    }
}
