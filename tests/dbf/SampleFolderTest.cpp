// The demo's DBF folder (samples/dbf): it must still be exactly what
// scripts/make-samples.py writes, and the engine must read every value of
// every table as python3-dbfread (python3-dbf for the nullable Visual
// FoxPro table, whose nulls dbfread does not know) reads it.
#include "JsonLite.h"
#include "dbf/UDBFTableFactory.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Computed once per process; both Python modules must import under /usr/bin/python3.
bool HavePython() {
    static const bool have =
        fs::exists("/usr/bin/python3") && std::system("/usr/bin/python3 -c 'import dbf, dbfread' >/dev/null 2>&1") == 0;
    return have;
}

std::string SampleDir() { return bmtest::SourceDir() + "/samples/dbf"; }

std::string RunCommand(const std::string& cmd) { return bmtest::CommandOutput(cmd); }

// Runs the fixture script with the reference mode, file and encoding, and parses each non-empty
// output line as one record. stderr is merged in, so script errors show up as a parse exception or
// a wrong record count.
std::vector<TJson> Records(const std::string& mode, const std::string& file, const std::string& encoding) {
    const std::string fixture = bmtest::SourceDir() + "/tests/dbf/pydbf_fixture.py";
    std::istringstream in(
        RunCommand("/usr/bin/python3 " + fixture + " " + mode + " '" + file + "' " + encoding + " 2>&1"));
    std::vector<TJson> recs;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) recs.push_back(TJsonParser::Parse(line));
    return recs;
}

// Drops trailing blanks and NUL bytes, so padded character fields compare equal to the unpadded
// reference text.
std::string RStrip(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// Whether the engine's value is the reference's; the text says what differs.
std::string Compare(const TJson& ref, const TDBFValue& v) {
    const std::string text = v.AsText();
    const std::string shown = "engine " + (v.IsPresent() ? "\"" + text + "\"" : std::string("null"));
    switch (ref.kind) {
        // A null reference also accepts an engine value that is present but empty.
        case TJson::Null: return v.IsPresent() && !text.empty() ? shown + ", reference null" : "";
        case TJson::Bool:
            // The engine writes logical values as "True" and "False".
            return text == (ref.b ? "True" : "False") ? "" : shown + ", reference " + (ref.b ? "true" : "false");
        case TJson::Number:
            // Integers compare as exact text, so 18-digit values such as 123456789012345678 are
            // not rounded through double.
            if (ref.IsInteger()) return text == ref.text ? "" : shown + ", reference " + ref.text;
            // Other numbers compare after strtod, so "-237.57" equals "-237.570". An absent engine
            // value never matches.
            return v.IsPresent() && std::strtod(text.c_str(), nullptr) == std::strtod(ref.text.c_str(), nullptr)
                       ? ""
                       : shown + ", reference " + ref.text;
        case TJson::String: {
            std::string want = ref.text;
            // The reference writes datetimes as "2023-01-15T08:30:00". Replacing the 'T' at index
            // 10 gives the engine's "2023-01-15 08:30:00".
            if (v.Kind == vkDateTime && want.size() > 10 && want[10] == 'T') want[10] = ' ';
            // Currency and numeric fields given as strings are compared by numeric value, not by
            // spelling.
            if (v.Kind == vkCurrency || v.Kind == vkNumeric)
                return std::strtod(text.c_str(), nullptr) == std::strtod(want.c_str(), nullptr)
                           ? ""
                           : shown + ", reference " + want;
            // Only the engine side is right-stripped; the reference text is taken as it stands.
            return RStrip(text) == want ? "" : shown + ", reference \"" + want + "\"";
        }
        default: return "unexpected reference value";
    }
}

// One sample file: which Python reader supplies its reference, the encoding passed to that reader,
// and the format, code page and row count the engine must report.
struct TSampleTable {
    const char* file;
    const char* reference;  // "dbfread" (with the encoding) or "pydbf"
    const char* encoding;
    TDBFFormat format;
    int codePage;
    int rows;
};

// python3-dbf writes Clipper tables with the dBase III header byte, so the
// engine sees dBase III there too.
const TSampleTable kTables[] = {
    {"customers.dbf", "dbfread", "cp1252", dfdBaseIII, 1252, 300},
    {"kontakty.dbf", "dbfread", "cp1251", dfFoxPro2, 1251, 6},
    {"products.dbf", "pydbf", "", dfVisualFoxPro, 1252, 5},
    {"orders.dbf", "dbfread", "cp850", dfdBaseIII, 850, 40},
    {"sales_2023.dbf", "dbfread", "cp437", dfdBaseIII, 437, 40},
    {"sales_2024.dbf", "dbfread", "cp437", dfdBaseIII, 437, 25},
};

}  // namespace

// Regenerates the samples into a temporary folder. The two folders must list the same file names,
// and each shared file must be byte-identical.
TEST(SampleFolder, IsWhatTheGeneratorWrites) {
    if (!HavePython()) GTEST_SKIP() << "python3-dbf or python3-dbfread not importable by /usr/bin/python3";
    bmtest::TempDir dir;
    RunCommand("/usr/bin/python3 " + bmtest::SourceDir() + "/scripts/make-samples.py '" + dir.path().string() +
               "' 2>&1");
    std::set<std::string> made, committed;
    for (const auto& e : fs::directory_iterator(dir.path())) made.insert(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(SampleDir())) committed.insert(e.path().filename().string());
    EXPECT_EQ(made, committed);
    for (const std::string& name : made) {
        // A name missing from the committed folder was already reported by the set comparison
        // above.
        if (!committed.count(name)) continue;
        EXPECT_TRUE(bmtest::ReadFile(dir.file(name)) == bmtest::ReadFile(SampleDir() + "/" + name))
            << name << " differs from the generator's output: run scripts/make-samples.py and commit samples/dbf";
    }
}

TEST(SampleFolder, StaysSmall) {
    uintmax_t total = 0;
    // Sums the sizes of every entry in the folder; the limit is 512 KiB.
    for (const auto& e : fs::directory_iterator(SampleDir())) total += fs::file_size(e.path());
    EXPECT_LT(total, 512u * 1024u);
}

TEST(SampleFolder, EngineReadsWhatPythonReads) {
    if (!HavePython()) GTEST_SKIP() << "python3-dbf or python3-dbfread not importable by /usr/bin/python3";
    for (const TSampleTable& st : kTables) {
        SCOPED_TRACE(st.file);
        const std::vector<TJson> refs = Records(st.reference, SampleDir() + "/" + st.file, st.encoding);
        // ASSERT stops this table if the script output is short, before records are paired by
        // index.
        ASSERT_EQ(refs.size(), size_t(st.rows));
        // dfAuto lets the engine detect the format, which is then checked against the table entry.
        auto t = OpenDBFTable(SampleDir(), st.file, dfAuto, dpDefault, cmReadOnly);
        t->Open();
        EXPECT_EQ(t->DBFFormat(), st.format);
        EXPECT_EQ(t->CodePage(), st.codePage);
        ASSERT_EQ(t->GetRecordCount(), st.rows);
        t->First();
        size_t compared = 0;
        // Reference record r is paired with engine record r; Next runs after each comparison.
        for (size_t r = 0; r < refs.size(); ++r, t->Next()) {
            ASSERT_TRUE(t->ReadRecord());
            EXPECT_FALSE(t->RecordDeleted());
            for (const auto& [name, ref] : refs[r].members) {
                // Keys that are empty or begin with '_' are not looked up as fields.
                if (name.empty() || name[0] == '_') continue;
                const int f = t->GetFieldNo(name);
                ASSERT_GE(f, 0) << name;
                TDBFValue v;
                t->ReadField(f, v);
                const std::string diff = Compare(ref, v);
                EXPECT_EQ(diff, "") << "record " << r << ", field " << name;
                ++compared;
            }
        }
        // More comparisons than records means more than one field per record on average, so a
        // reference whose keys were all skipped cannot pass.
        EXPECT_GT(compared, refs.size());
    }
}

// The cases the folder is there to show, spelled out.
TEST(SampleFolder, HoldsTheAwkwardValues) {
    // Opens the table again for each lookup, positions with SetRecno and reads a single field by
    // name.
    auto value = [](const std::string& file, int recno, const std::string& field) {
        auto t = OpenDBFTable(SampleDir(), file, dfAuto, dpDefault, cmReadOnly);
        t->Open();
        t->SetRecno(recno);
        EXPECT_TRUE(t->ReadRecord());
        TDBFValue v;
        t->ReadField(t->GetFieldNo(field), v);
        return v;
    };
    EXPECT_EQ(value("customers.dbf", 0, "BIGVALUE").AsText(), "123456789012345678");
    EXPECT_EQ(value("customers.dbf", 1, "BIGVALUE").AsText(), "-99999999999999999");
    EXPECT_EQ(value("customers.dbf", 2, "BALANCE").AsText(), "-237.57");
    EXPECT_EQ(value("customers.dbf", 0, "NAME").AsText(), "François Dvorák");
    EXPECT_GT(value("customers.dbf", 6, "NOTES").AsText().size(), 4096u);
    // Same rule Compare uses for a null reference: either absent or present with empty text.
    EXPECT_FALSE(value("customers.dbf", 12, "JOINED").IsPresent() &&
                 !value("customers.dbf", 12, "JOINED").AsText().empty());
    EXPECT_EQ(value("kontakty.dbf", 0, "FIO").AsText(), "Иванов Иван Иванович");
    EXPECT_GT(value("kontakty.dbf", 2, "PRIM").AsText().size(), 4096u);
    EXPECT_EQ(value("products.dbf", 1, "PRICE").Kind, vkNull);
    EXPECT_EQ(value("products.dbf", 1, "UPDATED").Kind, vkNull);
    EXPECT_EQ(value("products.dbf", 0, "UPDATED").AsText(), "2023-01-15 08:30:00");
    EXPECT_EQ(value("orders.dbf", 2, "ORD_NOTE").AsText(), "Façturé");
    EXPECT_EQ(value("sales_2024.dbf", 2, "REGION").AsText(), "Rhône-Alpes");
}
