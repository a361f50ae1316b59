// Write-then-read checks against an independent implementation: tables
// written by Debian's python3-dbf (dBase III, Clipper, FoxPro, Visual
// FoxPro, all with memos and a Cyrillic code page) must read back exactly,
// and what the engine writes into such tables must read back in
// python3-dbfread and python3-dbf.
#include "JsonLite.h"
#include "dbf/UDBFTableFactory.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const char* const kTypes[] = {"db3", "clp", "fp", "vfp"};

std::string LongMemo() {
    std::string s;
    char buf[64];
    for (int i = 0; i < 150; ++i) {
        snprintf(buf, sizeof buf, "строка %04d; ", i);
        s += buf;
    }
    return s;
}

bool HavePython() { return fs::exists("/usr/bin/python3") && fs::exists("/usr/lib/python3/dist-packages/dbf"); }

std::string Script() { return bmtest::SourceDir() + "/tests/dbf/pydbf_fixture.py"; }

std::string RunCommand(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = pclose(p);
    if (rc != 0) throw std::runtime_error("command failed: " + cmd + "\n" + out);
    return out;
}

std::vector<TJson> Dump(const std::string& file) {
    std::vector<TJson> recs;
    std::istringstream in(RunCommand("/usr/bin/python3 " + Script() + " dump '" + file + "' 2>&1"));
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) recs.push_back(TJsonParser::Parse(line));
    return recs;
}

TDBFValue Field(TDBFDBase& t, const std::string& name) {
    const int f = t.GetFieldNo(name);
    EXPECT_GE(f, 0) << name;
    TDBFValue v;
    if (f >= 0) t.ReadField(f, v);
    return v;
}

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
    if (!HavePython()) GTEST_SKIP() << "python3-dbf not installed";
    bmtest::TempDir dir;
    RunCommand("/usr/bin/python3 " + Script() + " make '" + dir.path().string() + "'");
    const TDBFFormat expected[] = {dfdBaseIII, dfdBaseIII, dfFoxPro2, dfVisualFoxPro};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(kTypes[k]);
        auto t = OpenDBFTable(dir.path().string(), std::string(kTypes[k]) + ".dbf", dfAuto, dpDefault, cmReadOnly);
        t->Open();
        EXPECT_EQ(t->DBFFormat(), expected[k]);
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
        EXPECT_TRUE(Field(*t, "NOTES").AsText() == LongMemo()) << "long memo differs";
        if (expected[k] == dfVisualFoxPro) {
            EXPECT_EQ(Field(*t, "PRICE").AsText(), "-0.0001");
            EXPECT_EQ(Field(*t, "STAMP").AsText(), "1999-12-31 23:59:59");
            EXPECT_EQ(Field(*t, "OPT").AsText(), "99");
        }
        t->Next();
        ASSERT_TRUE(t->ReadRecord());
        EXPECT_TRUE(t->RecordDeleted());
        EXPECT_EQ(Field(*t, "NOTES").AsText(), "gone");
        t->Next();
        EXPECT_TRUE(t->EOF_());
    }
}

TEST(DBFPythonCross, WritesTablesThatPythonReads) {
    if (!HavePython()) GTEST_SKIP() << "python3-dbf not installed";
    bmtest::TempDir dir;
    RunCommand("/usr/bin/python3 " + Script() + " empty '" + dir.path().string() + "'");
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(kTypes[k]);
        const std::string file = dir.file(std::string(kTypes[k]) + ".dbf");
        {
            auto t = OpenDBFTable(dir.path().string(), std::string(kTypes[k]) + ".dbf");
            t->Open();
            const bool vfp = t->DBFFormat() == dfVisualFoxPro;
            std::map<std::string, TVirtualValue> a = {
                {"NAME", TVirtualValue::String("Ёжик в тумане")},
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
            if (vfp) b["OPT"] = TVirtualValue::Null();
            auto vb2 = Values(*t, b);
            t->SetRecno(1);
            t->EditRecord(vb2);
            EXPECT_EQ(fs::file_size(t->MemoFileName()), memoSize);
            t->SetRecno(2);
            t->SetRecordDeleted(true);

            // An insert rolled back stays as a deleted record.
            t->StartTransaction();
            auto vd = Values(*t, {{"NAME", TVirtualValue::String("rolled back")}});
            t->InsertRecord(vd);
            t->RollbackTransaction();
        }
        const std::vector<TJson> recs = Dump(file);
        for (const auto& r : recs) ASSERT_EQ(r.Find("_disagree"), nullptr) << "python3-dbf and dbfread disagree";
        ASSERT_EQ(recs.size(), 4u);
        const TJson& ra = recs[0];
        EXPECT_EQ(ra.Find("NAME")->text, "Ёжик в тумане");
        EXPECT_EQ(std::strtod(ra.Find("AMOUNT")->text.c_str(), nullptr), 1234567890123456.78);
        EXPECT_EQ(ra.Find("BORN")->text, "2024-02-29");
        EXPECT_TRUE(ra.Find("OK")->b);
        std::string memo = LongMemo();
        memo.pop_back();  // the dump strips trailing blanks
        EXPECT_TRUE(ra.Find("NOTES")->text == memo) << "long memo differs";
        const TJson& rb = recs[1];
        EXPECT_EQ(rb.Find("NAME")->text, "after");
        EXPECT_EQ(rb.Find("AMOUNT")->text, "-0.13");  // rounded half away from zero to the 2 decimals
        EXPECT_EQ(rb.Find("BORN")->kind, TJson::Null);
        EXPECT_EQ(rb.Find("NOTES")->text, "short memo");
        EXPECT_TRUE(recs[2].Find("_deleted")->b);
        EXPECT_EQ(recs[2].Find("NAME")->text, "to delete");
        EXPECT_TRUE(recs[3].Find("_deleted")->b);
        EXPECT_EQ(recs[3].Find("NAME")->text, "rolled back");
        if (std::string(kTypes[k]) == "vfp") {
            EXPECT_EQ(ra.Find("CNT")->text, "-42");
            EXPECT_EQ(ra.Find("PRICE")->text, "922337203685.4775");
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
        if (t->DBFFormat() == dfVisualFoxPro) EXPECT_EQ(Field(*t, "OPT").Kind, vkNull);
    }
}
