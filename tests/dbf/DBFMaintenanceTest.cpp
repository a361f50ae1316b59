// Table maintenance (CREATE, DROP, PACK, ZAP, ALTER) checked against
// independent readers (python3-dbfread, python3-dbf) and hand-checked bytes,
// on tables written here and on real tables of the shared sample folder
// (copied into a temporary folder at test time), and crash safety: a failure
// injected at every write, rename and fsync, and a child process killed at
// several points, leave either the old files byte for byte or the new ones
// whole after the next open.
#include "JsonLite.h"
#include "dbf/UDBFFileSwap.h"
#include "dbf/UDBFIndexFile.h"
#include "dbf/UDBFTableFactory.h"
#include "dbf/UDBFTableMaintenance.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The answer is kept in a function-local static, so the check runs once per test binary. Both the
// interpreter file and an import of both modules dbf and dbfread must succeed; otherwise every
// test that calls this skips.
bool HavePython() {
    static const bool have =
        fs::exists("/usr/bin/python3") && std::system("/usr/bin/python3 -c 'import dbf, dbfread' >/dev/null 2>&1") == 0;
    return have;
}

std::string Script() { return bmtest::SourceDir() + "/tests/dbf/pydbf_fixture.py"; }

// Every record as dbfread reads it (deleted ones too, in file order), as
// canonical texts; `drop` names keys left out ("A,B").
std::vector<std::string> DbfRead(const std::string& file, const std::string& enc = "latin-1",
                                 const std::string& drop = "") {
    // The file path goes between single quotes in a shell command. stderr is merged into stdout,
    // so each non-empty output line is parsed as JSON in order, one line per record.
    std::istringstream in(
        bmtest::CommandOutput("/usr/bin/python3 " + Script() + " dbfread '" + file + "' " + enc + " 2>&1"));
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        TJson j = TJsonParser::Parse(line);
        std::string s;
        for (const auto& [k, v] : j.members) {
            // Both the list and the key are wrapped in commas, so only whole names match. For
            // example, drop "NOTES,_NullFlags" gives ",NOTES,_NullFlags,", which contains
            // ",NOTES," but not ",NOTE,". The match is case-sensitive, unlike EngineRead's drop.
            if (!drop.empty() && ("," + drop + ",").find("," + k + ",") != std::string::npos) continue;
            // Null becomes "null", and a Bool gets T or F appended to its text. The key order of
            // j.members is the order of the result text, so expected strings such as
            // "NAME=Anna;...;_deleted=F;" depend on it.
            s += k + "=" +
                 (v.kind == TJson::Null ? "null" : v.text + (v.kind == TJson::Bool ? (v.b ? "T" : "F") : "")) + ";";
        }
        out.push_back(s);
    }
    return out;
}

// Every record as the engine reads it, deleted ones too.
std::vector<std::string> EngineRead(const std::string& folder, const std::string& base, const std::string& drop = "") {
    // The format is left for the engine to detect from the file. A record that fails to read ends
    // the list instead of being skipped.
    auto t = OpenDBFTable(folder, base);
    t->Open();
    std::vector<std::string> out;
    for (t->First(); !t->EOF_(); t->Next()) {
        if (!t->ReadRecord()) break;
        std::string r;
        for (int i = 0; i < t->FieldCount(); ++i) {
            // _NullFlags is always left out, because it holds bookkeeping and not a user value.
            // drop names a single field, compared case-insensitively.
            if (t->IsNullFlagsField(i) || (!drop.empty() && strcasecmp(t->GetFieldName(i).c_str(), drop.c_str()) == 0))
                continue;
            TDBFValue v;
            t->ReadField(i, v);
            r += t->GetFieldName(i) + "=" + (v.Kind == vkNull ? std::string("null") : v.AsText()) + ";";
        }
        // The deletion mark uses the same "_deleted=T;"/"_deleted=F;" text that dbfread output
        // carries. That way WithoutDeleted and equality checks work on both lists.
        out.push_back(r + (t->RecordDeleted() ? "_deleted=T;" : "_deleted=F;"));
    }
    return out;
}

// The memo fields of a table, joined with ",".
std::string MemoFields(const std::string& folder, const std::string& base) {
    // Only field descriptors are read here, without calling Open. The names are joined in field
    // order, for example "NOTES" or "M1,M2", and the result is empty for a table with no memo
    // field.
    auto t = OpenDBFTable(folder, base);
    std::string out;
    for (int i = 0; i < t->FieldCount(); ++i)
        if (t->GetFieldTypeIsMemo(t->GetFieldType(i))) out += (out.empty() ? "" : ",") + t->GetFieldName(i);
    return out;
}

// This keeps the records whose text lacks the deleted marker, in order. It gives the expected
// result of a PACK for lists from both DbfRead and EngineRead.
std::vector<std::string> WithoutDeleted(const std::vector<std::string>& recs) {
    std::vector<std::string> out;
    for (const std::string& r : recs)
        if (r.find("_deleted=T;") == std::string::npos) out.push_back(r);
    return out;
}

// This maps each file name in the folder to its whole content, without going into subfolders.
// Because std::map is sorted, two snapshots compare equal exactly when they hold the same names
// with the same bytes.
std::map<std::string, std::string> FilesOf(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out[e.path().filename().string()] = bmtest::ReadFile(e.path().string());
    return out;
}

// Each file now present gets two tags: its relation to snapshot a and its relation to snapshot b.
// For example, "T.DBF(old)(differs from new) T.FPT(changed from old)(new) ". Files that exist only
// in a or b are not listed.
std::string Diff(const std::map<std::string, std::string>& now, const std::map<std::string, std::string>& a,
                 const std::map<std::string, std::string>& b) {
    std::string out;
    for (const auto& [k, v] : now) {
        auto ia = a.find(k), ib = b.find(k);
        out += k +
               (ia == a.end()     ? "(not old)"
                : ia->second == v ? "(old)"
                                  : "(changed from old)") +
               (ib == b.end()     ? "(not new)"
                : ib->second == v ? "(new)"
                                  : "(differs from new)") +
               " ";
    }
    return out;
}

TTableMembers Members(std::initializer_list<TColumnInfo> cols) {
    TTableMembers m;
    m.Columns = cols;
    return m;
}

// Length 0 leaves the width to the engine. It gives NUMERIC a length of 20 in
// CreateReadsBackInPythonPerFormat and is refused for CHAR in CreateEdgeCases. notNull defaults to
// false, so columns are nullable unless a test says otherwise.
TColumnInfo Col(const std::string& name, const std::string& type, int len = 0, int scale = 0, bool notNull = false) {
    TColumnInfo c;
    c.Name = name;
    c.DataType = type;
    c.Length = len;
    c.Scale = scale;
    c.NotNull = notNull;
    return c;
}

// Values are placed by exact field name into a vector in field order. Fields not named, including
// _NullFlags, keep a default TVirtualValue, and the tests read those back as null.
void Insert(TDBFDBase& t, const std::map<std::string, TVirtualValue>& byName) {
    std::vector<TVirtualValue> v(size_t(t.FieldCount()));
    for (int i = 0; i < t.FieldCount(); ++i) {
        auto it = byName.find(t.GetFieldName(i));
        if (it != byName.end()) v[size_t(i)] = it->second;
    }
    t.InsertRecord(v);
}

// The table object that created the files is not used for writing. A second object reads the new
// header from disk through Prepare and Open, so the inserts go through the structure as stored.
std::unique_ptr<TDBFDBase> Create(TDBFFormat f, const std::string& dir, const std::string& name,
                                  const TTableMembers& m) {
    auto t = CreateDBFTable(f, dir, name);
    TDBFTableMaintenance(*t).CreateTable(m);
    auto r = CreateDBFTable(f, dir, name);
    r->Prepare();
    r->Open();
    return r;
}

// Every regular file beside the sample whose stem matches case-insensitively is copied, such as
// cars.dbf with a CARS.DBT. The memo and index companions travel with the table, and the shared
// originals are never touched.
std::string CopySample(const std::string& rel, const bmtest::TempDir& dir) {
    const fs::path src = fs::path(bmtest::SharedDir()) / "dbf-samples" / "files" / rel;
    const std::string stem = src.stem().string();
    for (const auto& e : fs::directory_iterator(src.parent_path())) {
        const std::string s = e.path().stem().string();
        if (strcasecmp(s.c_str(), stem.c_str()) == 0 && e.is_regular_file())
            fs::copy_file(e.path(), dir.path() / e.path().filename());
    }
    return (dir.path() / src.filename()).string();
}

}  // namespace

// --- CREATE -------------------------------------------------------------------

TEST(DBFMaintenance, CreateReadsBackInPythonPerFormat) {
    if (!HavePython()) GTEST_SKIP() << "python3-dbf or python3-dbfread not importable by /usr/bin/python3";
    struct Case {
        TDBFFormat Format;
        uint8_t Version;
    };
    // This is the first header byte the engine is expected to write for each format when the table
    // has a memo field. The dBase IV, dBase V and Clipper cases expect the same value.
    const Case cases[] = {{dfdBaseIII, 0x83}, {dfdBaseIV, 0x8B},      {dfdBaseV, 0x8B},
                          {dfFoxPro2, 0x75},  {dfVisualFoxPro, 0x30}, {dfClipper, 0x8B}};
    for (const Case& k : cases) {
        SCOPED_TRACE(DBFFormatName(k.Format));
        bmtest::TempDir dir;
        {
            // Every column is NOT NULL except CNT. CNT is given no length, and the next check
            // expects 20.
            auto t = Create(k.Format, dir.path().string(), "T",
                            Members({Col("NAME", "CHAR", 12, 0, true), Col("AMOUNT", "NUMERIC", 10, 2, true),
                                     Col("BORN", "DATE", 0, 0, true), Col("OK", "LOGICAL", 0, 0, true),
                                     Col("NOTES", "MEMO", 0, 0, true), Col("CNT", "NUMERIC")}));
            EXPECT_EQ(t->GetFieldLength(t->GetFieldNo("CNT")), 20);
            EXPECT_EQ(t->Header().version, k.Version);
            Insert(*t, {{"NAME", TVirtualValue::String("Anna")},
                        {"AMOUNT", TVirtualValue::String("12.5")},
                        {"BORN", TVirtualValue::String("2024-02-29")},
                        {"OK", TVirtualValue::String("T")},
                        {"NOTES", TVirtualValue::String("a memo line")},
                        {"CNT", TVirtualValue::Integer(7)}});
            // Only NAME is set, so both readers must give null for all other fields of this
            // record.
            Insert(*t, {{"NAME", TVirtualValue::String("Bo")}});
        }
        // dbfread reads dBase IV memo files with 512-byte blocks only and the
        // values of Clipper's with 8 bytes too many: their memos are checked
        // with python3-dbf where it reads the format, else with the engine.
        const bool memoInDbfread = k.Format == dfdBaseIII || k.Format == dfFoxPro2 || k.Format == dfVisualFoxPro;
        // For formats whose memos dbfread cannot check, NOTES is dropped from dbfread's view; the
        // engine comparison below still covers it.
        const std::vector<std::string> recs =
            DbfRead(dir.file("T.DBF"), "latin-1", memoInDbfread ? "_NullFlags" : "NOTES");
        ASSERT_EQ(recs.size(), 2u);
        // dbfread gives AMOUNT as 12.5 and OK as T, while the engine below gives 12.50, from the
        // scale of 2, and True.
        EXPECT_EQ(recs[0], std::string("NAME=Anna;AMOUNT=12.5;BORN=2024-02-29;OK=T;") +
                               (memoInDbfread ? "NOTES=a memo line;" : "") + "CNT=7;_deleted=F;");
        EXPECT_EQ(recs[1], std::string("NAME=Bo;AMOUNT=null;BORN=null;OK=null;") +
                               (memoInDbfread ? "NOTES=null;" : "") + "CNT=null;_deleted=F;");
        // The engine reads the memo in every format, so its view of record one is compared in
        // full.
        EXPECT_EQ(EngineRead(dir.path().string(), "T")[0],
                  "NAME=Anna;AMOUNT=12.50;BORN=2024-02-29;OK=True;NOTES=a memo line;CNT=7;_deleted=F;");
    }
}

TEST(DBFMaintenance, VisualFoxProTypesReadBackInDbfread) {
    if (!HavePython()) GTEST_SKIP() << "python3-dbf or python3-dbfread not importable by /usr/bin/python3";
    bmtest::TempDir dir;
    {
        auto t = Create(dfVisualFoxPro, dir.path().string(), "V",
                        Members({Col("I", "INTEGER", 0, 0, true), Col("T", "DATETIME"), Col("Y", "CURRENCY"),
                                 Col("F", "FLOAT", 10, 3), Col("L", "LOGICAL"), Col("AI", "AUTOINC")}));
        EXPECT_EQ(t->GetFieldType(t->GetFieldNo("AI")), 'I');
        EXPECT_EQ(t->GetFieldFlags(t->GetFieldNo("AI")) & 0x08, 0x08);
        // AI is never given a value. It reads back as 1 and then 2, so the engine numbers it on
        // insert.
        Insert(*t, {{"I", TVirtualValue::Integer(-42)},
                    {"T", TVirtualValue::String("2024-02-29 13:14:15")},
                    {"Y", TVirtualValue::String("12.3456")},
                    {"F", TVirtualValue::String("-1.5")},
                    {"L", TVirtualValue::String("F")}});
        Insert(*t, {{"I", TVirtualValue::Integer(7)}});
    }
    // (dbfread takes every B field for a memo: the doubles of Visual FoxPro
    // are checked through the engine in VisualFoxProDoubles.)
    const std::vector<std::string> recs = DbfRead(dir.file("V.DBF"), "latin-1", "_NullFlags");
    ASSERT_EQ(recs.size(), 2u);
    // dbfread writes DATETIME with a "T" between date and time, while the value was inserted with
    // a space.
    EXPECT_EQ(recs[0], "I=-42;T=2024-02-29T13:14:15;Y=12.3456;F=-1.5;L=F;AI=1;_deleted=F;");
    // dbfread knows no null flags: the second record's nulls read as their empty bytes.
    EXPECT_EQ(recs[1].substr(0, 4), "I=7;");
    EXPECT_NE(recs[1].find("AI=2;"), std::string::npos) << recs[1];
    // Unlike dbfread, the engine consults _NullFlags, so every unset nullable field reads as null.
    EXPECT_EQ(EngineRead(dir.path().string(), "V")[1], "I=7;T=null;Y=null;F=null;L=null;AI=2;_deleted=F;");
}

TEST(DBFMaintenance, VisualFoxProDoubles) {
    bmtest::TempDir dir;
    {
        // DOUBLE takes no length from the caller: the descriptor gets type B and 8 bytes, and the
        // requested scale of 3 becomes its decimal count.
        auto t = Create(dfVisualFoxPro, dir.path().string(), "D", Members({Col("B", "DOUBLE", 0, 3)}));
        EXPECT_EQ(t->GetFieldType(0), 'B');
        EXPECT_EQ(t->GetFieldLength(0), 8);
        EXPECT_EQ(t->GetFieldNumDecimal(0), 3);
        Insert(*t, {{"B", TVirtualValue::Float_(0.125)}});
        // An empty map sets no field, so this record's only field must read back as null.
        Insert(*t, {});
    }
    EXPECT_EQ(EngineRead(dir.path().string(), "D"),
              (std::vector<std::string>{"B=0.125;_deleted=F;", "B=null;_deleted=F;"}));
}

TEST(DBFMaintenance, VisualFoxProNullFlagsAndDataOffset) {
    bmtest::TempDir dir;
    // Not-null fields: no _NullFlags; dataOffset = 32 + 32 n + 265.
    {
        auto t = Create(
            dfVisualFoxPro, dir.path().string(), "A",
            Members({Col("A", "INTEGER", 0, 0, true), Col("B", "CHAR", 5, 0, true), Col("C", "DATETIME", 0, 0, true)}));
        EXPECT_EQ(t->FieldCount(), 3);
        EXPECT_EQ(t->Header().dataOffset, 32 + 32 * 3 + 265);
        // The record length is one deletion byte plus the widths of the integer, the 5-character
        // text and the datetime: 1 + 4 + 5 + 8 = 18.
        EXPECT_EQ(t->Header().recLen, 1 + 4 + 5 + 8);
    }
    struct Case {
        int Nullable;
        int Length;
    };
    // One _NullFlags bit per nullable field, rounded up to whole bytes. Two nullable fields need 2
    // bits and fit in 1 byte; nine need 9 bits and take 2 bytes.
    for (const Case& k : {Case{2, 1}, Case{9, 2}}) {
        TTableMembers m;
        for (int i = 0; i < k.Nullable; ++i) m.Columns.push_back(Col("F" + std::to_string(i), "INTEGER"));
        auto t = Create(dfVisualFoxPro, dir.path().string(), "N" + std::to_string(k.Nullable), m);
        ASSERT_EQ(t->FieldCount(), k.Nullable + 1);
        EXPECT_EQ(t->GetFieldName(k.Nullable), "_NullFlags");
        EXPECT_EQ(t->GetFieldLength(k.Nullable), k.Length);
        // _NullFlags gets a descriptor of its own, so it counts as one of the n fields in the data
        // offset.
        EXPECT_EQ(t->Header().dataOffset, 32 + 32 * (k.Nullable + 1) + 265);
        // Only F0 is set, so F1 must read as null through its _NullFlags bit while F0 does not.
        Insert(*t, {{"F0", TVirtualValue::Integer(5)}});
        t->First();
        ASSERT_TRUE(t->ReadRecord());
        EXPECT_FALSE(t->GetFieldNull(0));
        EXPECT_TRUE(t->GetFieldNull(1));
    }
}

TEST(DBFMaintenance, DBase7AndHiPerSixBytes) {
    bmtest::TempDir dir;
    {
        auto t = CreateDBFTable(dfdBaseVII, dir.path().string(), "D7");
        // The first name has 21 characters, which dBase VII's descriptors accept.
        TDBFTableMaintenance(*t).CreateTable(Members({Col("A_LONG_NAME_OF_TWENTY", "CHAR", 3), Col("N", "INTEGER")}));
    }
    const std::string d7 = bmtest::ReadFile(dir.file("D7.DBF"));
    // An empty dBase VII table here has a 68-byte header, two 48-byte descriptors, the terminator
    // byte and the end-of-file byte: 68 + 96 + 1 + 1 = 166 bytes.
    ASSERT_EQ(d7.size(), size_t(68 + 2 * 48 + 1 + 1));
    EXPECT_EQ(uint8_t(d7[0]), 0x04);
    EXPECT_EQ(d7.substr(32, 8), "DBWINUS0");
    // Bytes 8-9 hold the header length as little-endian, 165 here, which is where records would
    // start. Bytes 10-11 hold the record length: 1 deletion byte + 3 + 4 = 8.
    EXPECT_EQ(uint8_t(d7[8]) | (uint8_t(d7[9]) << 8), 68 + 2 * 48 + 1);
    EXPECT_EQ(uint8_t(d7[10]) | (uint8_t(d7[11]) << 8), 1 + 3 + 4);
    EXPECT_EQ(d7.substr(68, 21), "A_LONG_NAME_OF_TWENTY");
    EXPECT_EQ(d7[68 + 32], 'C');
    EXPECT_EQ(d7[68 + 33], 3);
    EXPECT_EQ(d7[68 + 48 + 32], 'I');
    EXPECT_EQ(d7[68 + 48 + 33], 4);
    // Right after the last descriptor come the terminator 0x0D and the end-of-file byte 0x1A, with
    // no record between them.
    EXPECT_EQ(d7[68 + 96], 0x0D);
    EXPECT_EQ(d7[68 + 97], 0x1A);
    {
        auto t = CreateDBFTable(dfHiPerSix, dir.path().string(), "HS");
        TDBFTableMaintenance(*t).CreateTable(Members({Col("M", "MEMO"), Col("C", "CHAR", 2)}));
    }
    const std::string hs = bmtest::ReadFile(dir.file("HS.DBF"));
    EXPECT_EQ(uint8_t(hs[0]), 0xE5);
    // This table uses 32-byte descriptors: the type is at offset 11 and the length at offset 16.
    // The memo field takes 10 bytes, and the memo goes to a separate .SMT file.
    EXPECT_EQ(hs[32 + 11], 'M');
    EXPECT_EQ(hs[32 + 16], 10);
    ASSERT_TRUE(fs::exists(dir.file("HS.SMT")));
    // Values written through the engine read back through a fresh object.
    {
        auto t = OpenDBFTable(dir.path().string(), "HS");
        t->Open();
        Insert(*t, {{"M", TVirtualValue::String("hello smt")}, {"C", TVirtualValue::String("x")}});
    }
    // A fresh object with no format given must detect HiPerSix again from the file written above.
    auto t = OpenDBFTable(dir.path().string(), "HS");
    EXPECT_EQ(t->DBFFormat(), dfHiPerSix);
    t->Open();
    t->First();
    ASSERT_TRUE(t->ReadRecord());
    EXPECT_EQ(t->GetFieldValue(0).AsText(), "hello smt");
    // The first record starts after the 32-byte header, the two 32-byte descriptors and the
    // terminator byte. Its first byte is the deletion flag, a space, and the memo field's leading
    // bytes come after it.
    const std::string row = bmtest::ReadFile(dir.file("HS.DBF")).substr(32 + 64 + 1, 13);
    EXPECT_EQ(row.substr(0, 3), std::string(" \x01\x00", 3));
}

TEST(DBFMaintenance, CreateEdgeCases) {
    bmtest::TempDir dir;
    struct Case {
        TDBFFormat Format;
        TTableMembers Members;
        std::string Error;  // empty: succeeds
    };
    TTableMembers pk = Members({Col("ID", "NUMERIC", 5)});
    // The constraint is named pk_t and names column 0. The checks below expect it as tag PK_T over
    // ID.
    pk.Constraints.push_back({0, "pk_t", {{0, false}}});
    const Case cases[] = {
        {dfdBaseIII, Members({Col("C", "CHAR")}), "Unknown field length for field C of type CHAR"},
        {dfVisualFoxPro, Members({Col("C", "CHAR")}), "Unknown field length for field C type CHAR"},
        {dfdBaseIII, Members({Col("X", "FOO")}), "Unknown field type FOO"},
        {dfdBaseIII, Members({Col("V", "VARCHAR", 5)}), "Type \"V\" of the field \"V\" is not allowed"},
        {dfVisualFoxPro, Members({Col("P", "TIMESTAMP")}), "Field type @ not allowed for table type dfVisualFoxPro"},
        {dfdBaseIII, Members({Col("A", "CHAR", 3), Col("a", "CHAR", 3)}), "Field a is defined twice"},
        {dfVisualFoxPro, pk, ""},
        {dfdBaseIV, pk, ""},
        {dfdBaseIII, pk, ""},
        {dfVisualFoxPro, Members({Col("B", "BLOB"), Col("D", "DOUBLE")}), ""},
    };
    // Tables are named E0, E1 and so on in case order. E6 and E7 are the Visual FoxPro and dBase
    // IV primary-key tables looked at again below.
    int n = 0;
    for (const Case& k : cases) {
        const std::string name = "E" + std::to_string(n++);
        auto t = CreateDBFTable(k.Format, dir.path().string(), name);
        const std::string err = bmtest::ErrorOf([&] { TDBFTableMaintenance(*t).CreateTable(k.Members); });
        if (k.Error.empty()) {
            EXPECT_EQ(err, "<no error>") << name;
            EXPECT_TRUE(fs::exists(dir.file(name + ".DBF")));
        } else {
            EXPECT_NE(err.find(k.Error), std::string::npos) << name << ": " << err;
            // A refused CREATE leaves no .DBF behind, whatever format it was made for.
            EXPECT_FALSE(fs::exists(dir.file(name + ".DBF"))) << name;
        }
    }
    // A primary key makes the structural index with its tag, and the header
    // names it; nothing but tables and their files is left in the folder.
    for (const auto& [name, format] : {std::pair{"E6", dfVisualFoxPro}, std::pair{"E7", dfdBaseIV}}) {
        auto t = OpenDBFTable(dir.path().string(), name, format);
        t->Open();
        EXPECT_TRUE(t->HasStructuralIndexFile()) << name;
        auto index = OpenStructuralIndex(*t);
        ASSERT_TRUE(index) << name;
        ASSERT_EQ(index->GetIndexCount(), 1);
        EXPECT_EQ(index->GetIndexName(0), "PK_T");
        EXPECT_EQ(index->GetIndexExpressionFieldName(0), "ID");
    }
    // The dBase III primary-key case and the BLOB/DOUBLE case must also leave only these
    // extensions, so no temporary or journal file may remain.
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string ext = e.path().extension().string();
        EXPECT_TRUE(ext == ".DBF" || ext == ".FPT" || ext == ".CDX" || ext == ".MDX") << e.path();
    }
}

// --- PACK, ZAP, ALTER on real tables ---------------------------------------------

namespace {
// These paths are relative to the shared sample folder. The tables span dBase III+, dBase IV,
// FoxPro 2.6 and others, and CopySample brings along any memo file beside each one.
const char* const kSampleTables[] = {
    "DANS-KNAW+dans-dbf-lib/src/test/resources/dbase3plus/cars_del/cars.dbf",
    "DANS-KNAW+dans-dbf-lib/src/test/resources/dbase3plus/cars_del2/cars.dbf",
    "DANS-KNAW+dans-dbf-lib/src/test/resources/dbase4/cars/cars.DBF",
    "DANS-KNAW+dans-dbf-lib/src/test/resources/foxpro26/cars/cars.DBF",
    "DANS-KNAW+dans-dbf-lib/src/test/resources/dbase3plus/types/MEMOTEST.DBF",
    "SebastiaanKlippert+go-foxpro-dbf/testdata/TEST.DBF",
    "infused+dbf/spec/fixtures/dbase_f5.dbf",
};
}

// Each sample table goes through ADD, ALTER, DROP, PACK and ZAP in that order on one copy. Every
// step uses a new table object, and both readers check after every step.
TEST(DBFMaintenance, PackZapAlterOnSampleTablesAgreeWithDbfread) {
    BM_REQUIRE_SHARED();
    if (!HavePython()) GTEST_SKIP() << "python3-dbf or python3-dbfread not importable by /usr/bin/python3";
    for (const char* rel : kSampleTables) {
        SCOPED_TRACE(rel);
        bmtest::TempDir dir;
        const std::string file = CopySample(rel, dir);
        const std::string folder = dir.path().string(), base = fs::path(file).filename().string();
        // dbfread reads some memo files differently (dBase IV block sizes and
        // lengths): memo values are compared as the engine reads them, all
        // other values as dbfread reads them too.
        // _NullFlags is the hidden bookkeeping of nullable Visual FoxPro
        // fields: a nullable column added makes one.
        const std::string memos = MemoFields(folder, base) + ",_NullFlags";
        const std::vector<std::string> before = DbfRead(file, "latin-1", memos);
        const std::vector<std::string> engineBefore = EngineRead(folder, base);
        ASSERT_FALSE(before.empty());
        // ADD COLUMN: every old value stays, the new column is empty.
        {
            auto t = OpenDBFTable(folder, base);
            TDBFTableMaintenance(*t).AlterTableAddField(Members({Col("EXTRA", "NUMERIC", 6, 1)}));
        }
        // With EXTRA dropped from the view, every old record must read exactly as before, deleted
        // ones included.
        EXPECT_EQ(DbfRead(file, "latin-1", memos + ",EXTRA"), before);
        EXPECT_EQ(EngineRead(folder, base, "EXTRA"), engineBefore);
        // The same DbfRead call without EXTRA in the drop list must show the new column as null in
        // every record.
        for (const std::string& r : DbfRead(file, "latin-1", memos))
            EXPECT_NE(r.find("EXTRA=null;"), std::string::npos) << r;
        // ALTER COLUMN of the new column to CHAR, then DROP it again.
        {
            auto t = OpenDBFTable(folder, base);
            TDBFTableMaintenance(*t).AlterTableAlterField(Members({Col("EXTRA", "CHAR", 4)}));
        }
        EXPECT_EQ(DbfRead(file, "latin-1", memos + ",EXTRA"), before);
        EXPECT_EQ(EngineRead(folder, base, "EXTRA"), engineBefore);
        {
            auto t = OpenDBFTable(folder, base);
            // DROP needs only the column name; the type is left empty.
            TDBFTableMaintenance(*t).AlterTableDropField(Members({Col("EXTRA", "")}));
        }
        EXPECT_EQ(DbfRead(file, "latin-1", memos), before);
        EXPECT_EQ(EngineRead(folder, base), engineBefore);
        // PACK drops the deleted records; memo values stay with their records.
        {
            auto t = OpenDBFTable(folder, base);
            TDBFTableMaintenance(*t).PackTable(true, true);
        }
        // Both readers must now show the earlier records minus the deleted ones, in the same order
        // and with the same memo values.
        EXPECT_EQ(DbfRead(file, "latin-1", memos), WithoutDeleted(before));
        EXPECT_EQ(EngineRead(folder, base), WithoutDeleted(engineBefore));
        {
            auto t = OpenDBFTable(folder, base);
            t->Open();
            EXPECT_EQ(t->RecordCount(), int(WithoutDeleted(before).size()));
            // After PACK the file must still end with the end-of-file byte.
            EXPECT_EQ(bmtest::ReadFile(file).back(), '\x1A');
        }
        // ZAP leaves the header and descriptors with no records.
        {
            auto t = OpenDBFTable(folder, base);
            TDBFTableMaintenance(*t).ZapTable();
        }
        // The default encoding and no drop list are enough, because there are no records left to
        // compare.
        EXPECT_TRUE(DbfRead(file).empty());
        auto t = OpenDBFTable(folder, base);
        t->Open();
        EXPECT_EQ(t->RecordCount(), 0);
        // Visual FoxPro tables end at their data offset; others with 0x1A.
        EXPECT_EQ(int64_t(fs::file_size(file)), t->Header().dataOffset + (t->DBFFormat() == dfVisualFoxPro ? 0 : 1));
        // No temporary file or journal is left behind.
        for (const auto& e : fs::directory_iterator(dir.path()))
            EXPECT_EQ(e.path().string().find(".TMP"), std::string::npos) << e.path();
    }
}

TEST(DBFMaintenance, EveryWritableFormatPacksAndAltersWithItsMemos) {
    const TDBFFormat formats[] = {dfdBaseIII,     dfdBaseIV,  dfdBaseV,   dfdBaseVII, dfFoxPro2,
                                  dfVisualFoxPro, dfHiPerSix, dfCodebase, dfClipper};
    // The same sequence runs for every format the engine writes, on a table made here with four
    // memos of 50, 350, 650 and 950 bytes.
    for (TDBFFormat f : formats) {
        SCOPED_TRACE(DBFFormatName(f));
        bmtest::TempDir dir;
        const std::string folder = dir.path().string();
        {
            auto t = Create(f, folder, "T", Members({Col("C", "CHAR", 8, 0, true), Col("M", "MEMO", 0, 0, true)}));
            for (int i = 0; i < 4; ++i)
                Insert(*t, {{"C", TVirtualValue::String("r" + std::to_string(i))},
                            {"M", TVirtualValue::String(std::string(size_t(50 + 300 * i), char('a' + i)))}});
            if (f != dfCodebase) {  // Codebase records carry no deletion flag
                t->SetRecno(1);
                t->SetRecordDeleted(true);
            }
        }
        // dBase III, Clipper, FoxPro and Codebase tables are recognised by their
        // version byte as what they are read as; the engine reads each as made.
        auto read = [&](const std::string& drop = "") {
            auto t = CreateDBFTable(f, folder, "T");
            t->Prepare();
            t->Open();
            std::vector<std::string> out;
            for (t->First(); !t->EOF_(); t->Next()) {
                if (!t->ReadRecord()) break;
                std::string r;
                for (int i = 0; i < t->FieldCount(); ++i) {
                    if (t->IsNullFlagsField(i) || t->GetFieldName(i) == drop) continue;
                    TDBFValue v;
                    t->ReadField(i, v);
                    r += t->GetFieldName(i) + "=" + (v.Kind == vkNull ? std::string("null") : v.AsText()) + ";";
                }
                out.push_back(r + (t->RecordDeleted() ? "*" : ""));
            }
            return out;
        };
        // Each operation gets its own prepared but unopened table object. The table is closed
        // again before read looks at it.
        auto run = [&](const std::function<void(TDBFTableMaintenance&)>& op) {
            auto t = CreateDBFTable(f, folder, "T");
            t->Prepare();
            TDBFTableMaintenance m(*t);
            op(m);
        };
        const std::vector<std::string> before = read();
        ASSERT_EQ(before.size(), 4u);
        run([](TDBFTableMaintenance& m) { m.AlterTableAddField(Members({Col("N", "NUMERIC", 5, 1)})); });
        EXPECT_EQ(read("N"), before);
        // Widening C from 8 to 12 must not change any value as the engine reads it.
        run([](TDBFTableMaintenance& m) { m.AlterTableAlterField(Members({Col("C", "CHAR", 12, 0, true)})); });
        EXPECT_EQ(read("N"), before);
        run([](TDBFTableMaintenance& m) { m.AlterTableDropField(Members({Col("N", "")})); });
        EXPECT_EQ(read(), before);
        run([](TDBFTableMaintenance& m) { m.PackTable(true, true); });
        std::vector<std::string> packed;
        // The expected result of PACK is the earlier list minus the starred records. For Codebase
        // nothing is starred, so all four remain.
        for (const std::string& r : before)
            if (r.back() != '*') packed.push_back(r);
        EXPECT_EQ(read(), packed);
        run([](TDBFTableMaintenance& m) { m.ZapTable(); });
        EXPECT_TRUE(read().empty());
        // The header area did not grow: data start where a new table's do.
        auto fresh = CreateDBFTable(f, folder, "F");
        TDBFTableMaintenance(*fresh).CreateTable(
            Members({Col("C", "CHAR", 12, 0, true), Col("M", "MEMO", 0, 0, true)}));
        auto a = CreateDBFTable(f, folder, "T"), b = CreateDBFTable(f, folder, "F");
        a->Prepare();
        b->Prepare();
        EXPECT_EQ(a->Header().dataOffset, b->Header().dataOffset);
    }
}

TEST(DBFMaintenance, AlterEdgeCases) {
    bmtest::TempDir dir;
    const std::string folder = dir.path().string();
    {
        auto t =
            Create(dfdBaseIII, folder, "T", Members({Col("A", "CHAR", 3), Col("B", "CHAR", 1), Col("N", "CHAR", 6)}));
        Insert(*t, {{"A", TVirtualValue::String("abc")},
                    {"B", TVirtualValue::String("x")},
                    {"N", TVirtualValue::String("12.5")}});
        Insert(*t, {{"A", TVirtualValue::String("def")},
                    {"B", TVirtualValue::String("y")},
                    {"N", TVirtualValue::String("oops")}});
    }
    // These bytes are compared after the refused ALTER.
    const std::string original = bmtest::ReadFile(dir.file("T.DBF"));
    // ALTER COLUMN meeting a value that is no number names record and value,
    // and changes nothing.
    {
        auto t = OpenDBFTable(folder, "T");
        const std::string err = bmtest::ErrorOf(
            [&] { TDBFTableMaintenance(*t).AlterTableAlterField(Members({Col("N", "NUMERIC", 8, 2)})); });
        // The message numbers records from 1, so the second record is "record 2".
        EXPECT_NE(err.find("record 2"), std::string::npos) << err;
        EXPECT_NE(err.find("\"oops\""), std::string::npos) << err;
        EXPECT_NE(err.find("left unchanged"), std::string::npos) << err;
    }
    EXPECT_EQ(bmtest::ReadFile(dir.file("T.DBF")), original);
    // A single file must remain: the table has no memo, and nothing temporary may be left behind.
    EXPECT_EQ(FilesOf(dir.path()).size(), 1u);
    // DROP COLUMN of a field followed by a 1-byte field keeps that byte.
    {
        auto t = OpenDBFTable(folder, "T");
        TDBFTableMaintenance(*t).AlterTableDropField(Members({Col("A", "")}));
        // Reassigning t releases the object used for the DROP before the table is opened again.
        t = OpenDBFTable(folder, "T");
        t->Open();
        t->First();
        ASSERT_TRUE(t->ReadRecord());
        EXPECT_EQ(t->GetFieldAsString(0), "x");
        t->Next();
        ASSERT_TRUE(t->ReadRecord());
        EXPECT_EQ(t->GetFieldAsString(0), "y");
        EXPECT_EQ(t->GetFieldAsString(1), "oops");
    }
    // Missing fields and a second column are refused.
    auto t = OpenDBFTable(folder, "T");
    // Both messages are compared exactly. ADD takes one column per call, and two columns are
    // refused.
    EXPECT_EQ(bmtest::ErrorOf([&] { TDBFTableMaintenance(*t).AlterTableDropField(Members({Col("ZZ", "")})); }),
              "Field ZZ not found");
    EXPECT_EQ(bmtest::ErrorOf([&] {
                  TDBFTableMaintenance(*t).AlterTableAddField(Members({Col("X", "CHAR", 1), Col("Y", "CHAR", 1)}));
              }),
              "Error: Members.Columns length 2 isntead of 1");
    // C to N converts text numbers.
    {
        // A separate table holds only the convertible value, so the C-to-N conversion completes.
        auto u = Create(dfdBaseIII, folder, "U", Members({Col("N", "CHAR", 6)}));
        Insert(*u, {{"N", TVirtualValue::String("12.5")}});
    }
    {
        auto u = OpenDBFTable(folder, "U");
        TDBFTableMaintenance(*u).AlterTableAlterField(Members({Col("N", "NUMERIC", 8, 2)}));
    }
    auto u = OpenDBFTable(folder, "U");
    u->Open();
    u->First();
    ASSERT_TRUE(u->ReadRecord());
    EXPECT_EQ(u->GetFieldType(0), 'N');
    // With a scale of 2, the text "12.5" reads back as 12.50.
    EXPECT_EQ(u->GetFieldValue(0).AsText(), "12.50");
}

TEST(DBFMaintenance, VisualFoxProAlterKeepsNullBits) {
    bmtest::TempDir dir;
    const std::string folder = dir.path().string();
    {
        // A, V and M are nullable, and K is NOT NULL. The second record sets only K, so the
        // nullable fields' null bits must survive each ALTER.
        auto t = Create(
            dfVisualFoxPro, folder, "V",
            Members({Col("A", "INTEGER"), Col("V", "VARCHAR", 10), Col("M", "MEMO"), Col("K", "CHAR", 2, 0, true)}));
        Insert(*t, {{"A", TVirtualValue::Integer(1)},
                    {"V", TVirtualValue::String("ab")},
                    {"M", TVirtualValue::String("memo1")},
                    {"K", TVirtualValue::String("k1")}});
        Insert(*t, {{"K", TVirtualValue::String("k2")}});
    }
    // Each call opens a new table object and lists every user field, with null shown as "null" and
    // _NullFlags skipped.
    auto values = [&] {
        auto t = OpenDBFTable(folder, "V");
        t->Open();
        std::vector<std::string> out;
        for (t->First(); !t->EOF_(); t->Next()) {
            t->ReadRecord();
            std::string r;
            for (int i = 0; i < t->FieldCount(); ++i) {
                if (t->IsNullFlagsField(i)) continue;
                TDBFValue v;
                t->ReadField(i, v);
                r += t->GetFieldName(i) + "=" + (v.Kind == vkNull ? std::string("null") : v.AsText()) + ";";
            }
            out.push_back(r);
        }
        return out;
    };
    EXPECT_EQ(values(), (std::vector<std::string>{"A=1;V=ab;M=memo1;K=k1;", "A=null;V=null;M=null;K=k2;"}));
    {
        auto t = OpenDBFTable(folder, "V");
        // The new nullable DATETIME needs one more null bit, and both old records must read it as
        // null.
        TDBFTableMaintenance(*t).AlterTableAddField(Members({Col("B", "DATETIME")}));
    }
    EXPECT_EQ(values(),
              (std::vector<std::string>{"A=1;V=ab;M=memo1;K=k1;B=null;", "A=null;V=null;M=null;K=k2;B=null;"}));
    {
        auto t = OpenDBFTable(folder, "V");
        // Dropping A removes a nullable field ahead of V and M, and their null states must not
        // shift onto another field.
        TDBFTableMaintenance(*t).AlterTableDropField(Members({Col("A", "")}));
    }
    EXPECT_EQ(values(), (std::vector<std::string>{"V=ab;M=memo1;K=k1;B=null;", "V=null;M=null;K=k2;B=null;"}));
    {
        auto t = OpenDBFTable(folder, "V");
        // K becomes a nullable MEMO, and its text values k1 and k2 must carry over.
        TDBFTableMaintenance(*t).AlterTableAlterField(Members({Col("K", "MEMO")}));
    }
    EXPECT_EQ(values(), (std::vector<std::string>{"V=ab;M=memo1;K=k1;B=null;", "V=null;M=null;K=k2;B=null;"}));
    auto t = OpenDBFTable(folder, "V");
    // _NullFlags stays the last field after every change above.
    EXPECT_EQ(t->GetFieldName(t->FieldCount() - 1), "_NullFlags");
}

TEST(DBFMaintenance, StructuralIndexRefusals) {
    bmtest::TempDir dir;
    const std::string folder = dir.path().string();
    {
        auto t = Create(dfVisualFoxPro, folder, "I", Members({Col("A", "CHAR", 3, 0, true)}));
        Insert(*t, {{"A", TVirtualValue::String("abc")}});
    }
    // The header says a structural index exists.
    std::string bytes = bmtest::ReadFile(dir.file("I.DBF"));
    // Bit 0x01 of byte 28 is turned on directly in the file bytes, without going through the
    // engine.
    bytes[28] = char(bytes[28] | 0x01);
    bmtest::WriteFile(dir.file("I.DBF"), bytes);
    // Without the index file nothing can become wrong: writing goes on.
    {
        auto t = OpenDBFTable(folder, "I");
        t->Open();
        Insert(*t, {{"A", TVirtualValue::String("new")}});
    }
    // These bytes, taken after the insert, are what the refused operations below must leave
    // untouched.
    bytes = bmtest::ReadFile(dir.file("I.DBF"));
    // Once a .CDX file exists, each operation below must fail with a message naming it.
    bmtest::WriteFile(dir.file("I.CDX"), std::string(1024, '\0'));
    auto t = OpenDBFTable(folder, "I");
    for (const auto& op : std::vector<std::function<void()>>{
             [&] { TDBFTableMaintenance(*t).PackTable(false, false); }, [&] { TDBFTableMaintenance(*t).ZapTable(); },
             [&] { TDBFTableMaintenance(*t).AlterTableAddField(Members({Col("B", "CHAR", 1)})); },
             [&] {
                 t->Open();
                 Insert(*t, {{"A", TVirtualValue::String("x")}});
             }}) {
        const std::string err = bmtest::ErrorOf(op);
        EXPECT_NE(err.find("structural index file (.CDX)"), std::string::npos) << err;
    }
    // The table object is released before the DBF bytes are read back for comparison.
    t.reset();
    EXPECT_EQ(bmtest::ReadFile(dir.file("I.DBF")), bytes);
}

// --- crash safety -----------------------------------------------------------------

namespace {

// Step number at which the hook fails. 0 never matches, because the counter is incremented before
// the comparison and so starts at 1.
int gFailAt = 0;
// Number of file operations the hook has seen since a test last reset it.
int gCalls = 0;
// When true, the hook kills its own process instead of throwing. Only the forked child sets it.
bool gKill = false;

// The hook is called once per file operation. At step gFailAt it throws "injected failure", or
// sends SIGKILL to its own process, which ends it without unwinding. Setting BM_TRACE_OPS lists
// each step's number, kind and path on stderr.
void CountingHook(TDBFFileOp op, const std::string& path) {
    if (std::getenv("BM_TRACE_OPS")) fprintf(stderr, "op %d %d %s\n", gCalls + 1, int(op), path.c_str());
    if (++gCalls == gFailAt) {
        if (gKill) ::kill(::getpid(), SIGKILL);
        throw std::runtime_error("injected failure");
    }
}

struct TOperation {
    const char* Name;
    std::function<void(const std::string& folder)> Run;
};

// Each operation opens table T in the given folder with a new object. ADD and ALTER bring memo
// columns into play, so the memo file changes along with the DBF.
const TOperation kOperations[] = {
    {"PACK", [](const std::string& f) { TDBFTableMaintenance(*OpenDBFTable(f, "T")).PackTable(true, true); }},
    {"ADD",
     [](const std::string& f) {
         TDBFTableMaintenance(*OpenDBFTable(f, "T")).AlterTableAddField(Members({Col("X", "MEMO")}));
     }},
    {"ALTER",
     [](const std::string& f) {
         TDBFTableMaintenance(*OpenDBFTable(f, "T")).AlterTableAlterField(Members({Col("C", "MEMO")}));
     }},
    {"DROP",
     [](const std::string& f) {
         TDBFTableMaintenance(*OpenDBFTable(f, "T")).AlterTableDropField(Members({Col("M", "")}));
     }},
    {"ZAP", [](const std::string& f) { TDBFTableMaintenance(*OpenDBFTable(f, "T")).ZapTable(); }},
};

// A FoxPro table with memos and deleted records.
void MakeTable(const std::string& folder) {
    // Memos of 100 + 37 i bytes (100 up to 1543) vary the memo file layout. Records 0, 3, and so
    // on up to 39 are marked deleted, 14 in all, so PACK has work to do.
    auto t = Create(dfFoxPro2, folder, "T", Members({Col("C", "CHAR", 8), Col("M", "MEMO")}));
    for (int i = 0; i < 40; ++i)
        Insert(*t, {{"C", TVirtualValue::String("r" + std::to_string(i))},
                    {"M", TVirtualValue::String(std::string(size_t(100 + 37 * i), char('a' + i % 26)))}});
    for (int i = 0; i < 40; i += 3) {
        t->SetRecno(i);
        t->SetRecordDeleted(true);
    }
}

}  // namespace

// A first run with no failure counts the steps and records the new files. Then, for each step n, a
// fresh copy of the old files gets the operation with a failure at step n. After that the next
// open must leave either the old or the new files.
TEST(DBFMaintenance, InjectedFailureAtEveryStepLeavesOldOrNewFiles) {
    for (const TOperation& op : kOperations) {
        SCOPED_TRACE(op.Name);
        bmtest::TempDir clean;
        MakeTable(clean.path().string());
        const auto oldFiles = FilesOf(clean.path());
        gCalls = 0;
        gFailAt = 0;
        SetDBFFileFaultHook(CountingHook);
        op.Run(clean.path().string());
        SetDBFFileFaultHook(nullptr);
        const int steps = gCalls;
        const auto newFiles = FilesOf(clean.path());
        // The operation must take more than five file steps, and it must change the files, so that
        // old and new can be told apart.
        ASSERT_GT(steps, 5);
        ASSERT_NE(oldFiles, newFiles);
        int sawOld = 0, sawNew = 0, sawJournal = 0;
        for (int n = 1; n <= steps; ++n) {
            SCOPED_TRACE(n);
            bmtest::TempDir dir;
            for (const auto& [name, bytes] : oldFiles) bmtest::WriteFile(dir.file(name), bytes);
            gCalls = 0;
            gFailAt = n;
            SetDBFFileFaultHook(CountingHook);
            const std::string err = bmtest::ErrorOf([&] { op.Run(dir.path().string()); });
            SetDBFFileFaultHook(nullptr);
            EXPECT_NE(err.find("injected failure"), std::string::npos) << err;
            // While the journal exists a reader that may not write refuses
            // the mixture of old and new files and leaves them alone.
            const auto interrupted = FilesOf(dir.path());
            // T.DBF.JNL is the journal file name. While it is present, a read-only open must fail
            // with "half restructured" and leave the folder byte for byte as it was.
            if (interrupted.count("T.DBF.JNL")) {
                ++sawJournal;
                const std::string readErr = bmtest::ErrorOf(
                    [&] { OpenDBFTable(dir.path().string(), "T", dfAuto, dpDefault, cmReadOnly)->Open(); });
                EXPECT_NE(readErr.find("half restructured"), std::string::npos) << readErr;
                EXPECT_EQ(FilesOf(dir.path()), interrupted);
            }
            // The next open finishes or clears up.
            OpenDBFTable(dir.path().string(), "T")->Open();
            auto now = FilesOf(dir.path());
            if (now == oldFiles) ++sawOld;
            else if (now == newFiles) ++sawNew;
            else
                ADD_FAILURE() << "neither the old nor the new files after a failure at step " << n << ": "
                              << Diff(now, oldFiles, newFiles);
        }
        // Across all steps, both outcomes must occur, and at least one failure must have left a
        // journal.
        EXPECT_GT(sawOld, 0);
        EXPECT_GT(sawNew, 0);
        EXPECT_GT(sawJournal, 0);
    }
}

TEST(DBFMaintenance, InterruptedDropIsFinishedBeforeATableOfThatNameIsMade) {
    // The drop fails at step n for n up to 12. The loop ends at the first n where DropTable
    // finishes without reaching the failure.
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        bmtest::TempDir dir;
        const std::string folder = dir.path().string();
        MakeTable(folder);
        gCalls = 0;
        gFailAt = n;
        SetDBFFileFaultHook(CountingHook);
        const std::string err =
            bmtest::ErrorOf([&] { TDBFTableMaintenance(*CreateDBFTable(dfFoxPro2, folder, "T")).DropTable(); });
        SetDBFFileFaultHook(nullptr);
        if (err == "<no error>") break;  // every step has had its failure
        {
            // The new table of the same name has a memo. The old T.FPT, with its 40 memos, must
            // not end up serving it.
            auto t = Create(dfFoxPro2, folder, "T", Members({Col("M", "MEMO")}));
            Insert(*t, {{"M", TVirtualValue::String("the new memo")}});
        }
        EXPECT_EQ(EngineRead(folder, "T"), (std::vector<std::string>{"M=the new memo;_deleted=F;"}));
        const auto files = FilesOf(dir.path());
        // Only the new table's DBF and its memo file may remain.
        EXPECT_EQ(files.size(), 2u) << Diff(files, {}, {});
    }
}

TEST(DBFMaintenance, ChildKilledDuringPackLeavesOldOrNewFiles) {
    bmtest::TempDir clean;
    MakeTable(clean.path().string());
    const auto oldFiles = FilesOf(clean.path());
    gCalls = 0;
    gFailAt = 0;
    SetDBFFileFaultHook(CountingHook);
    // A dry run with no failure gives the step count and the files that a finished PACK leaves.
    kOperations[0].Run(clean.path().string());
    SetDBFFileFaultHook(nullptr);
    const int steps = gCalls;
    const auto newFiles = FilesOf(clean.path());
    // Kill points near the start, in the middle and at the last few steps. With few steps, some of
    // these values may repeat.
    for (int n : {1, 2, steps / 3, steps / 2, steps - 4, steps - 2, steps - 1, steps}) {
        SCOPED_TRACE(n);
        bmtest::TempDir dir;
        for (const auto& [name, bytes] : oldFiles) bmtest::WriteFile(dir.file(name), bytes);
        // The child gets its own copies of the globals, so the parent's hook state is unchanged.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            gCalls = 0;
            gFailAt = n;
            gKill = true;
            SetDBFFileFaultHook(CountingHook);
            try {
                kOperations[0].Run(dir.path().string());
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // The parent's open finishes or rolls back whatever the killed child left.
        OpenDBFTable(dir.path().string(), "T")->Open();
        const auto now = FilesOf(dir.path());
        EXPECT_TRUE(now == oldFiles || now == newFiles)
            << "neither the old nor the new files after a kill at step " << n;
    }
}
