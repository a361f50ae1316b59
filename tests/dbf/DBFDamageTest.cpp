// Damaged table and memo files, each made byte by byte: header counts too
// high or too low, a missing descriptor terminator, missing memo files, memo
// references that point nowhere, stray 0x1A bytes, impossible descriptors.
// Every case either reads what the file really holds or stops with an error
// that names the file (and, for a value, the record and the field); none
// crashes, hangs or silently drops records.
#include "DBFRawTable.h"
#include "dbf/UDBFTableFactory.h"
#include "dbf/UDBFWarnings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace dbftest;
using bmtest::ErrorOf;

namespace {

// Each record is a blank deletion flag, then NAME and QTY: 1 + 8 + 5 = 14 bytes, the length the
// error texts below quote.
TRawTable Simple(int records) {
    TRawTable t;
    t.Fields = {{"NAME", 'C', 8}, {"QTY", 'N', 5}};
    for (int i = 0; i < records; ++i)
        t.Records.push_back(" " + L("row" + std::to_string(i + 1), 8) + R(std::to_string(i + 1), 5));
    return t;
}

// dfAuto lets the engine pick the format from the file. Open is called here, so errors raised
// while opening reach the caller's ErrorOf.
std::unique_ptr<TDBFDBase> OpenTable(const bmtest::TempDir& dir, const std::string& name,
                                     TDBFConnectMode mode = cmReadOnly) {
    auto t = OpenDBFTable(dir.path().string(), name, dfAuto, dpDefault, mode);
    t->Open();
    return t;
}

// Every value of every record as text, in file order.
std::vector<std::string> ReadAll(TDBFDBase& t) {
    std::vector<std::string> out;
    TDBFValue v;
    for (t.First(); !t.EOF_(); t.Next()) {
        if (!t.ReadRecord()) break;
        std::string row;
        for (int f = 0; f < t.FieldCount(); ++f) {
            t.ReadField(f, v);
            row += (f ? "|" : "") + v.AsText();
        }
        out.push_back(row);
    }
    return out;
}

}  // namespace

namespace {

// Collects the engine's warnings while it lives.
class TWarnings {
public:
    // The lambda holds this object's address, so warnings land in Texts while the handler is
    // installed. The previous handler kept in FOld is restored by the destructor, which lets
    // successive instances undo each other in reverse order.
    TWarnings() {
        FOld = SetDBFWarningHandler([this](const std::string& t) { Texts.push_back(t); });
    }
    ~TWarnings() { SetDBFWarningHandler(FOld); }
    std::string All() const {
        std::string s;
        for (const auto& t : Texts) s += t + "\n";
        return s;
    }
    std::vector<std::string> Texts;

private:
    TDBFWarningHandler FOld;
};

}  // namespace

TEST(DBFDamage, CountTooHighEndingWithEofMarkerReadsWhatIsThereAndNeverWritesTheFile) {
    bmtest::TempDir dir;
    TRawTable raw = Simple(3);
    raw.NumRecs = 5;
    // A fresh TWarnings per mode, so each pass counts only its own warnings.
    for (TDBFConnectMode mode : {cmReadOnly, cmShared}) {
        SCOPED_TRACE(int(mode));
        TWarnings warnings;
        const std::string before = raw.Bytes();
        bmtest::WriteFile(dir.file("high.dbf"), before);
        auto t = OpenTable(dir, "high.dbf", mode);
        EXPECT_EQ(ReadAll(*t), (std::vector<std::string>{"row1|1", "row2|2", "row3|3"}));
        EXPECT_EQ(t->GetRecordCount(), 3);
        // Closing the table before comparing bytes makes any write done on close show up in the
        // comparison.
        t.reset();
        EXPECT_EQ(bmtest::ReadFile(dir.file("high.dbf")), before) << "a read never writes the source";
        ASSERT_EQ(warnings.Texts.size(), 1u) << warnings.All();
        EXPECT_NE(warnings.Texts[0].find("the header counts 5 records, the file holds 3"), std::string::npos)
            << warnings.All();
        EXPECT_NE(warnings.Texts[0].find("high.dbf"), std::string::npos) << warnings.All();
    }
}

TEST(DBFDamage, SharedTablesAreOpenedForReadingOnlyUntilAWrite) {
    // A file without write permission reads in shared mode; the first insert
    // reopens it for writing (and fails loudly when it cannot).
    bmtest::TempDir dir;
    // Two records are written, then all write permission is removed from the file.
    bmtest::WriteFile(dir.file("ro.dbf"), Simple(2).Bytes());
    ASSERT_EQ(::chmod(dir.file("ro.dbf").c_str(), 0444), 0);
    auto t = OpenTable(dir, "ro.dbf", cmShared);
    EXPECT_EQ(ReadAll(*t), (std::vector<std::string>{"row1|1", "row2|2"}));
    std::vector<TVirtualValue> v = {TVirtualValue::String("row3"), TVirtualValue::Integer(3)};
    // A process running as root ignores permission bits, so the insert would succeed there; the
    // failure is checked only for other users.
    if (::geteuid() != 0) {
        const std::string err = ErrorOf([&] { t->InsertRecord(v); });
        EXPECT_NE(err.find("ro.dbf"), std::string::npos) << err;
    }
    // With permission restored, the same shared open must accept the insert, and a read-only
    // reopen must see it.
    ASSERT_EQ(::chmod(dir.file("ro.dbf").c_str(), 0644), 0);
    t = OpenTable(dir, "ro.dbf", cmShared);
    t->InsertRecord(v);
    t.reset();
    t = OpenTable(dir, "ro.dbf", cmReadOnly);
    EXPECT_EQ(ReadAll(*t), (std::vector<std::string>{"row1|1", "row2|2", "row3|3"}));
}

TEST(DBFDamage, CountTooHighWithEofMarkerAndPaddingAfterIt) {
    bmtest::TempDir dir;
    TWarnings warnings;
    TRawTable raw = Simple(2);
    raw.NumRecs = 4;
    raw.EofMarker = false;
    // Two records' worth of 0x1A bytes stand where the header expects records 3 and 4; they must
    // not be read as records.
    std::string bytes = raw.Bytes() + std::string(size_t(2 * raw.RecordLength()), '\x1A');
    bmtest::WriteFile(dir.file("pad.dbf"), bytes);
    auto t = OpenTable(dir, "pad.dbf");
    EXPECT_EQ(ReadAll(*t).size(), 2u);
    EXPECT_EQ(t->GetRecordCount(), 2);
    EXPECT_NE(warnings.All().find("the header counts 4 records, the file holds 2"), std::string::npos)
        << warnings.All();
}

TEST(DBFDamage, BytesAfterTheEndOfFileByteAreNoRecord) {
    bmtest::TempDir dir;
    TWarnings warnings;
    TRawTable raw = Simple(3);
    raw.NumRecs = 5;
    bmtest::WriteFile(dir.file("junk.dbf"), raw.Bytes() + "junk");
    auto t = OpenTable(dir, "junk.dbf");
    EXPECT_EQ(ReadAll(*t), (std::vector<std::string>{"row1|1", "row2|2", "row3|3"}));
    // The trailing ";" shows that the warning continues after the count.
    EXPECT_NE(warnings.All().find("the header counts 5 records, the file holds 3;"), std::string::npos)
        << warnings.All();
}

TEST(DBFDamage, CountTooHighInATruncatedFile) {
    // A lost last record: the others are read and the count is reported. A
    // record cut short: it fails naming file and record, after the others.
    bmtest::TempDir dir;
    for (int cut : {0, 6}) {
        SCOPED_TRACE(cut);
        TWarnings warnings;
        TRawTable raw = Simple(3);
        raw.EofMarker = false;
        std::string bytes = raw.Bytes();
        // cut 0 removes all 14 bytes of record 3; cut 6 leaves its first 6 bytes, the number the
        // error quotes.
        bytes.resize(bytes.size() - size_t(raw.RecordLength()) + size_t(cut));  // record 3 lost or cut
        bmtest::WriteFile(dir.file("cut.dbf"), bytes);
        auto t = OpenTable(dir, "cut.dbf");
        EXPECT_NE(warnings.All().find("the header counts 3 records, the file holds 2"), std::string::npos)
            << warnings.All();
        if (cut == 0) {
            EXPECT_EQ(ReadAll(*t), (std::vector<std::string>{"row1|1", "row2|2"}));
            continue;
        }
        EXPECT_NE(warnings.All().find("and a record cut short"), std::string::npos) << warnings.All();
        int rows = 0;
        // The rows counted before the throw show that records 1 and 2 were read before record 3
        // failed.
        const std::string err = ErrorOf([&] {
            TDBFValue v;
            for (t->First(); !t->EOF_(); t->Next()) {
                if (!t->ReadRecord()) break;
                ++rows;
            }
        });
        EXPECT_EQ(rows, 2);
        EXPECT_NE(err.find("Read " + std::to_string(cut) + " bytes instead of 14"), std::string::npos) << err;
        EXPECT_NE(err.find("cut.dbf"), std::string::npos) << err;
        EXPECT_NE(err.find("record 3"), std::string::npos) << err;
    }
}

TEST(DBFDamage, CountTooLowReadsTheCountedRecordsAndSaysSo) {
    bmtest::TempDir dir;
    TWarnings warnings;
    TRawTable raw = Simple(3);
    raw.NumRecs = 1;
    const std::string before = raw.Bytes();
    bmtest::WriteFile(dir.file("low.dbf"), before);
    // Shared mode, yet the file must stay byte for byte as it was, with no rewrite of the header
    // count.
    auto t = OpenTable(dir, "low.dbf", cmShared);
    EXPECT_EQ(ReadAll(*t), (std::vector<std::string>{"row1|1"}));
    t.reset();
    EXPECT_EQ(bmtest::ReadFile(dir.file("low.dbf")), before);
    ASSERT_EQ(warnings.Texts.size(), 1u) << warnings.All();
    EXPECT_NE(warnings.Texts[0].find("low.dbf: the header counts 1 records, the file holds 3"), std::string::npos)
        << warnings.All();
    // The warning also states that the uncounted records are not read.
    EXPECT_NE(warnings.Texts[0].find("not read"), std::string::npos) << warnings.All();
}

TEST(DBFDamage, DamagedFlagBytesAreReadAndReported) {
    // 0x1A as the flag of the last record, or of one in the middle, or any
    // other byte: the record is read, a warning names it, the file stays.
    struct TCase {
        int record;
        char flag;
        const char* shown;
    };
    for (const TCase& c :
         {TCase{2, '\x1A', "0x1A"}, TCase{1, '\x1A', "0x1A"}, TCase{0, 'X', "0x58"}, TCase{2, '\0', "0x00"}}) {
        SCOPED_TRACE(c.record);
        bmtest::TempDir dir;
        TWarnings warnings;
        TRawTable raw = Simple(3);
        // record is a 0-based index, and byte 0 of each record is its deletion flag.
        raw.Records[size_t(c.record)][0] = c.flag;
        const std::string before = raw.Bytes();
        bmtest::WriteFile(dir.file("flag.dbf"), before);
        auto t = OpenTable(dir, "flag.dbf", cmShared);
        EXPECT_EQ(ReadAll(*t), (std::vector<std::string>{"row1|1", "row2|2", "row3|3"}));
        t.reset();
        EXPECT_EQ(bmtest::ReadFile(dir.file("flag.dbf")), before);
        ASSERT_EQ(warnings.Texts.size(), 1u) << warnings.All();
        EXPECT_NE(
            warnings.Texts[0].find("record " + std::to_string(c.record + 1) + ": the deletion flag holds " + c.shown),
            std::string::npos)
            << warnings.All();
    }
}

TEST(DBFDamage, MemoBlockNumbersThatOverflowTheOffsetAreRefused) {
    // block × block size wraps around to block 1 (dBase III, 512) or block 8
    // (FoxPro, 64): the value must be refused, not taken from another record.
    struct TCase {
        uint8_t version;
        std::string memoExt, memo, reference;
    };
    const std::vector<TCase> cases = {
        {0x83, ".dbt", DBaseIIIMemo({"first record's memo"}), "36028797018963969"},     // 2^55 + 1
        {0xF5, ".fpt", FoxProMemo({"first record's memo"}, 64), "288230376151711752"},  // 2^58 + 8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.version));
        bmtest::TempDir dir;
        TRawTable raw;
        raw.Version = c.version;
        // The 0x02 header flag is set only for the 0xF5 layout, whose memos live in an .fpt file.
        raw.Flags = c.version == 0xF5 ? 0x02 : 0;
        raw.Fields = {{"ID", 'N', 3}, {"NOTES", 'M', 20}};
        // The first record points at the block where the helper placed the only memo (1 for the
        // 512-byte layout, 8 for the 64-byte one) and must read back. The second carries the huge
        // block number.
        raw.Records = {"   1" + R(c.version == 0xF5 ? "8" : "1", 20), "   2" + R(c.reference, 20)};
        bmtest::WriteFile(dir.file("wrap.dbf"), raw.Bytes());
        bmtest::WriteFile(dir.file("wrap" + c.memoExt), c.memo);
        auto t = OpenTable(dir, "wrap.dbf");
        t->First();
        ASSERT_TRUE(t->ReadRecord());
        TDBFValue v;
        t->ReadField(1, v);
        EXPECT_EQ(v.AsText(), "first record's memo");
        t->Next();
        ASSERT_TRUE(t->ReadRecord());
        const std::string err = ErrorOf([&] { t->ReadField(1, v); });
        EXPECT_NE(err.find("Memo block " + c.reference + " lies beyond the end"), std::string::npos) << err;
        EXPECT_NE(err.find("wrap.dbf, record 2, field NOTES"), std::string::npos) << err;
    }
}

TEST(DBFDamage, MissingTerminatorEndsTheDescriptorsAtTheDataOffset) {
    bmtest::TempDir dir;
    // No terminator at all, and a terminator position holding 0x00 or a blank.
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        TRawTable raw = Simple(2);
        // Backlink 1 in variants 1 and 2 leaves a byte after the descriptors at the spot a
        // terminator would take.
        raw.Terminator = false;
        if (variant > 0) raw.Backlink = 1;
        std::string bytes = raw.Bytes();
        // Byte 96 lies right after the 32-byte header and the two 32-byte descriptors; variant 2
        // puts a blank there.
        if (variant == 2) bytes[32 + 64] = ' ';
        bmtest::WriteFile(dir.file("noterm.dbf"), bytes);
        auto t = OpenTable(dir, "noterm.dbf");
        // In every variant the descriptors end at the data offset, so exactly two fields are
        // found.
        EXPECT_EQ(t->FieldCount(), 2);
        EXPECT_EQ(ReadAll(*t), (std::vector<std::string>{"row1|1", "row2|2"}));
    }
}

TEST(DBFDamage, MissingMemoFile) {
    bmtest::TempDir dir;
    TRawTable raw;
    raw.Fields = {{"NAME", 'C', 4}, {"NOTES", 'M', 10}};
    raw.Records = {" abcd" + R("1", 10)};
    // Whether or not the header says there is a memo file: the table opens,
    // its other fields read, memo values are null, and a warning names the
    // missing file.
    for (uint8_t version : {uint8_t(0x83), uint8_t(0x03)}) {
        SCOPED_TRACE(int(version));
        raw.Version = version;
        // A separate file name per version, so the second pass cannot pick up anything from the
        // first.
        const std::string name = "memo" + std::to_string(int(version)) + ".dbf";
        bmtest::WriteFile(dir.file(name), raw.Bytes());
        auto t = OpenTable(dir, name);
        t->First();
        ASSERT_TRUE(t->ReadRecord());
        TDBFValue v;
        t->ReadField(0, v);
        EXPECT_EQ(v.AsText(), "abcd");
        t->ReadField(1, v);
        EXPECT_EQ(v.Kind, vkNull);
        // This warning is read from the table object itself rather than through a handler.
        ASSERT_EQ(t->Warnings().size(), 1u);
        EXPECT_NE(t->Warnings()[0].find(".DBT not found; memo values are read as null"), std::string::npos)
            << t->Warnings()[0];
    }
}

TEST(DBFDamage, EmptyMemoFileIsRefusedNamingIt) {
    bmtest::TempDir dir;
    TRawTable raw;
    raw.Version = 0x83;
    raw.Fields = {{"NOTES", 'M', 10}};
    raw.Records = {" " + R("1", 10)};
    bmtest::WriteFile(dir.file("e.dbf"), raw.Bytes());
    bmtest::WriteFile(dir.file("e.dbt"), "");
    // An empty memo file fails at open, not at the first memo read, and the message names the memo
    // file.
    const std::string err = ErrorOf([&] { OpenTable(dir, "e.dbf"); });
    EXPECT_NE(err.find("Error opening memo file"), std::string::npos) << err;
    EXPECT_NE(err.find("e.dbt"), std::string::npos) << err;
}

TEST(DBFDamage, BadMemoReferencesFailNamingFileRecordAndField) {
    struct TCase {
        const char* what;
        uint8_t version;
        std::string memoExt, memo, reference, expected;
    };
    std::string iv(512, '\0');
    // A 512-byte memo header assembled by hand; only the block that follows it is damaged.
    iv.replace(16, 6, std::string("\0\0\x02\x01\x00\x02", 6));
    iv[0] = 3;
    std::string badSign = iv + std::string("\xFF\xFF\x09\x00\x10\x00\x00\x00", 8) + std::string(504, 'x');
    std::string longFox = FoxProMemo({"short"}, 64);
    // Offset 512 is block 8 of 64 bytes, the block the record references with "8"; the 4 bytes
    // after the block's first 4 are overwritten.
    longFox.replace(512 + 4, 4, BE32(100000));  // the stated length runs past the end
    const std::vector<TCase> cases = {
        {"block past the end (dBase III)", 0x83, ".dbt", DBaseIIIMemo({"x"}), R("99", 10),
         "Memo block 99 lies beyond the end"},
        {"not a number", 0x83, ".dbt", DBaseIIIMemo({"x"}), R("1x", 10), "Invalid memo reference"},
        {"wrong dBase IV block sign", 0x8B, ".dbt", badSign, R("1", 10), "Wrong DBT BlockHeader Sign 0009FFFF"},
        {"FoxPro length past the end", 0xF5, ".fpt", longFox, R("8", 10), "runs past the end of the file"},
        {"Clipper block without 0xFF", 0x8B, ".dbt", DBaseIIIMemo({"plain"}), R("1", 10), "Invalid DBT format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bmtest::TempDir dir;
        TRawTable raw;
        raw.Version = c.version;
        raw.Flags = c.version == 0xF5 ? 0x02 : 0;
        // An F field makes a 0x8B table a dBase IV one (without it, Clipper).
        raw.Fields = {{"ID", c.version == 0x8B && c.expected[0] == 'W' ? 'F' : 'N', 3}, {"NOTES", 'M', 10}};
        // The first record's blank reference must read as null without error; only record 2
        // carries the bad reference.
        raw.Records = {"   1" + R("", 10), "   2" + c.reference};
        bmtest::WriteFile(dir.file("bad.dbf"), raw.Bytes());
        bmtest::WriteFile(dir.file("bad" + c.memoExt), c.memo);
        auto t = OpenTable(dir, "bad.dbf");
        t->First();
        ASSERT_TRUE(t->ReadRecord());
        TDBFValue v;
        t->ReadField(1, v);
        EXPECT_EQ(v.Kind, vkNull);
        t->Next();
        ASSERT_TRUE(t->ReadRecord());
        const std::string err = ErrorOf([&] { t->ReadField(1, v); });
        EXPECT_NE(err.find(c.expected), std::string::npos) << err;
        EXPECT_NE(err.find("bad.dbf, record 2, field NOTES"), std::string::npos) << err;
    }
}

TEST(DBFDamage, StrayEofBytes) {
    bmtest::TempDir dir;
    // In place of a deletion flag with records after it: a damaged record,
    // read and reported (DamagedFlagBytesAreReadAndReported).
    TRawTable raw = Simple(4);
    // The second record's flag becomes 0x1A, with two records after it.
    raw.Records[1][0] = '\x1A';
    bmtest::WriteFile(dir.file("stray.dbf"), raw.Bytes());
    auto t = OpenTable(dir, "stray.dbf");
    EXPECT_EQ(ReadAll(*t).size(), 4u);
    // All four records are still counted, so the 0x1A did not end the table.
    EXPECT_EQ(t->GetRecordCount(), 4);

    // Inside a character field: part of the text.
    raw = Simple(1);
    // Byte 3 is the "w" of "row1", so NAME reads "ro\x1A1".
    raw.Records[0][3] = '\x1A';
    bmtest::WriteFile(dir.file("inchar.dbf"), raw.Bytes());
    t = OpenTable(dir, "inchar.dbf");
    EXPECT_EQ(ReadAll(*t), (std::vector<std::string>{std::string("ro\x1A") + "1|1"}));

    // Inside a dBase III memo: the value ends at its first 0x1A, as dBase
    // III, Clipper and Harbour read it (what follows may be another value).
    raw = TRawTable();
    raw.Version = 0x83;
    raw.Fields = {{"NOTES", 'M', 10}};
    raw.Records = {" " + R("1", 10)};
    bmtest::WriteFile(dir.file("inmemo.dbf"), raw.Bytes());
    bmtest::WriteFile(dir.file("inmemo.dbt"), DBaseIIIMemo({std::string("a\x1A") + "b"}));
    t = OpenTable(dir, "inmemo.dbf");
    // Only "a" is read, the text before the first 0x1A.
    EXPECT_EQ(ReadAll(*t), (std::vector<std::string>{"a"}));
}

TEST(DBFDamage, ImpossibleStructuresAreRefusedWhilePreparing) {
    struct TCase {
        const char* what;
        std::function<void(TRawTable&, std::string&)> damage;
        std::string expected;
    };
    const std::vector<TCase> cases = {
        {"record length 0", [](TRawTable& t, std::string&) { t.RecLen = 0; }, "Invalid record size (0): "},
        {"field past the record end", [](TRawTable& t, std::string&) { t.RecLen = 10; },
         "Field \"QTY\" ends at byte 14, beyond the record length 10"},
        {"data offset inside the descriptors", [](TRawTable& t, std::string&) { t.DataOffset = 33; },
         "has no field descriptors before its data offset 33, yet records of 14 bytes"},
        {"negative count", [](TRawTable& t, std::string&) { t.NumRecs = -2; }, "Invalid record count (-2)"},
        {"type byte 0", [](TRawTable& t, std::string&) { t.Fields[1].Type = 0; },
         "Type \"0\" of the field \"QTY\" is not allowed for a table of type dfVisualFoxPro."},
        {"short descriptor block",
         [](TRawTable& t, std::string& b) {
             // 70 bytes hold the 32-byte header, one 32-byte descriptor and 6 bytes of the next,
             // the 6 the message reports.
             t.DataOffset = 200;
             b.resize(70);
         },
         "error: readed 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bmtest::TempDir dir;
        TRawTable raw = Simple(1);
        std::string bytes;
        // The first call changes header fields before Bytes builds the buffer; its resize of the
        // empty string is then discarded. The second call repeats the harmless field changes and
        // applies the only damage that acts on built bytes, the truncation.
        c.damage(raw, bytes);
        bytes = raw.Bytes();
        c.damage(raw, bytes);
        bmtest::WriteFile(dir.file("bad.dbf"), bytes);
        const std::string err = ErrorOf([&] { OpenTable(dir, "bad.dbf"); });
        EXPECT_NE(err.find(c.expected), std::string::npos) << err;
        EXPECT_NE(err.find("bad.dbf"), std::string::npos) << err;
    }
}

TEST(DBFDamage, TablesWithoutFieldsAreValid) {
    // Shape-file writers make attribute tables without fields: records of a
    // deletion flag only.
    bmtest::TempDir dir;
    TRawTable raw;
    // Each record is just the one-byte deletion flag.
    raw.Records = {" ", " "};
    bmtest::WriteFile(dir.file("nofields.dbf"), raw.Bytes());
    auto t = OpenTable(dir, "nofields.dbf");
    EXPECT_EQ(t->FieldCount(), 0);
    EXPECT_EQ(ReadAll(*t), (std::vector<std::string>{"", ""}));
}

TEST(DBFDamage, ShortHeaders) {
    bmtest::TempDir dir;
    // Four bytes cannot hold a full header.
    bmtest::WriteFile(dir.file("tiny.dbf"), std::string("\x03\x7C\x01\x02", 4));
    std::string err = ErrorOf([&] { OpenTable(dir, "tiny.dbf"); });
    EXPECT_NE(err.find("Invalid header size (4): "), std::string::npos) << err;
    EXPECT_NE(err.find("tiny.dbf"), std::string::npos) << err;
    // Preparing a table object directly reports the file size as well.
    auto t = CreateDBFTable(dfdBaseIII, dir.path().string(), "tiny.dbf", dpDefault, cmReadOnly);
    err = ErrorOf([&] { t->Prepare(); });
    EXPECT_NE(err.find("Error reading file header: "), std::string::npos) << err;
    EXPECT_NE(err.find("\r\nFile size: 4, readed: 4"), std::string::npos) << err;
}

TEST(DBFDamage, WrongFieldSizesNameFieldTypeAndLength) {
    struct TCase {
        char type;
        int length;
    };
    for (const TCase c : {TCase{'C', 0}, TCase{'N', 0}, TCase{'D', 7}, TCase{'L', 2}, TCase{'M', 0}}) {
        SCOPED_TRACE(std::string(1, c.type) + std::to_string(c.length));
        bmtest::TempDir dir;
        TRawTable raw;
        // A valid field comes first, so the refusal is tied to the second descriptor. The message
        // must match exactly, ending in a blank line and the full path.
        raw.Fields = {{"OK", 'C', 3}, {"FIELD", c.type, c.length}};
        bmtest::WriteFile(dir.file("size.dbf"), raw.Bytes());
        const std::string err = ErrorOf([&] { OpenTable(dir, "size.dbf"); });
        EXPECT_EQ(err, "Field \"FIELD\" of type \"" + std::string(1, c.type) + "\" has a wrong size " +
                           std::to_string(c.length) + ".\r\n\r\n" + dir.file("size.dbf"));
    }
    // Numbers longer than 32 and dates longer than 8 still read safely:
    // they are read, with a warning.
    {
        bmtest::TempDir wide;
        TRawTable raw;
        raw.Fields = {{"N", 'N', 40, 2}, {"D", 'D', 10}};
        // One flag byte, 40 bytes of number and a 10-byte date of 8 digits plus two blanks.
        raw.Records = {" " + R("123456789012345678901234567890123.25", 40) + "20240229  "};
        bmtest::WriteFile(wide.file("wide.dbf"), raw.Bytes());
        auto t = OpenTable(wide, "wide.dbf");
        EXPECT_EQ(ReadAll(*t), (std::vector<std::string>{"123456789012345678901234567890123.25|2024-02-29"}));
        EXPECT_EQ(t->Warnings(),
                  (std::vector<std::string>{"field N of type N has the unusual size 40; it is read as it stands",
                                            "field D of type D has the unusual size 10; it is read as it stands"}));
    }
    // Character fields of 255 bytes are common in real files and read.
    bmtest::TempDir dir;
    TRawTable raw;
    raw.Fields = {{"NOTE", 'C', 255}};
    raw.Records = {" " + L("long text", 255)};
    bmtest::WriteFile(dir.file("c255.dbf"), raw.Bytes());
    EXPECT_EQ(ReadAll(*OpenTable(dir, "c255.dbf")), std::vector<std::string>{"long text"});
}

TEST(DBFDamage, UnreadableValuesFailNamingFileRecordAndField) {
    bmtest::TempDir dir;
    TRawTable raw;
    raw.Fields = {{"D", 'D', 8}, {"N", 'N', 6, 2}};
    // Records are 15 bytes (flag + 8 + 6). Record 1 is valid; the others hold non-digits in a
    // date, February 30, and a number with two decimal points.
    raw.Records = {" 20240229  1.50", " 2023XX01  1.50", " 20230230  1.50", " 20240101 1.2.3"};
    bmtest::WriteFile(dir.file("vals.dbf"), raw.Bytes());
    auto t = OpenTable(dir, "vals.dbf");
    TDBFValue v;
    t->First();
    ASSERT_TRUE(t->ReadRecord());
    t->ReadField(0, v);
    EXPECT_EQ(v.AsText(), "2024-02-29");
    t->ReadField(1, v);
    EXPECT_EQ(v.AsText(), "1.50");
    const std::pair<int, std::string> bad[] = {{0, "Invalid date \"2023XX01\" (table "},
                                               {0, "Invalid date \"20230230\" (table "},
                                               {1, "Invalid number \" 1.2.3\" (table "}};
    for (int r = 0; r < 3; ++r) {
        t->Next();
        ASSERT_TRUE(t->ReadRecord());
        const std::string err = ErrorOf([&] { t->ReadField(bad[r].first, v); });
        EXPECT_NE(err.find(bad[r].second), std::string::npos) << err;
        // Bad records start at the second record, and the message numbers records from 1, hence r
        // + 2.
        EXPECT_NE(err.find("vals.dbf, record " + std::to_string(r + 2) + ", field " + (bad[r].first ? "N" : "D")),
                  std::string::npos)
            << err;
    }
}

TEST(DBFDamage, VisualFoxProNullFlagsTooShortForItsBits) {
    bmtest::TempDir dir;
    TRawTable raw;
    raw.Version = 0x30;
    raw.Backlink = 263;
    raw.Fields = {{"A", 'V', 5}, {"B", 'N', 3, 0, 0x02}, {"C", 'V', 5, 0, 0x02}, {"_NullFlags", '0', 1, 0, 0x05}};
    // Five 2-byte C fields go in front. Seven fields now carry the 0x02 flag and two are of type
    // V, and the message expects 9 bits, more than the one-byte _NullFlags can hold.
    for (const char* n : {"D", "E", "F", "G", "H"}) raw.Fields.insert(raw.Fields.begin(), {n, 'C', 2, 0, 0x02});
    // Blank records are enough: the error comes at open, before any value is read.
    raw.Records = {std::string(size_t(raw.RecordLength()), ' ')};
    bmtest::WriteFile(dir.file("nf.dbf"), raw.Bytes());
    const std::string err = ErrorOf([&] { OpenTable(dir, "nf.dbf"); });
    EXPECT_NE(err.find("Field _NullFlags of " + dir.file("nf.dbf") + " has 1 bytes for 9 bits"), std::string::npos)
        << err;
}

TEST(DBFDamage, OpenTakesTheRecordCountOfTheFile) {
    // Records appended by another writer between preparing and opening are
    // counted, not taken for an undercounting header.
    bmtest::TempDir dir;
    TRawTable raw = Simple(2);
    bmtest::WriteFile(dir.file("grow.dbf"), raw.Bytes());
    // Only prepared here, not opened, so the inserts below happen between preparing and opening.
    auto t = OpenDBFTable(dir.path().string(), "grow.dbf", dfAuto, dpDefault, cmShared);
    {
        auto other = OpenTable(dir, "grow.dbf", cmShared);
        std::vector<TVirtualValue> v = {TVirtualValue::String("row3"), TVirtualValue::Integer(3)};
        other->InsertRecord(v);
    }
    t->Open();
    EXPECT_EQ(ReadAll(*t), (std::vector<std::string>{"row1|1", "row2|2", "row3|3"}));
    t->Close();
    {
        auto other = OpenTable(dir, "grow.dbf", cmShared);
        std::vector<TVirtualValue> v = {TVirtualValue::String("row4"), TVirtualValue::Integer(4)};
        other->InsertRecord(v);
    }
    // Each Open takes the count again, so the fourth row appended while closed is seen.
    t->Open();
    EXPECT_EQ(t->GetRecordCount(), 4);
}

TEST(DBFDamage, RandomDamageNeverCrashesOrHangs) {
    // Small tables of three formats with memo files, with random bytes
    // overwritten: every outcome is either values or an error message.
    struct TBase {
        TRawTable table;
        std::string memoExt, memo;
    };
    std::vector<TBase> bases;
    {
        TRawTable t;
        t.Version = 0x83;
        t.Fields = {{"C", 'C', 5}, {"N", 'N', 6, 2}, {"D", 'D', 8}, {"L", 'L', 1}, {"M", 'M', 10}};
        std::vector<int> blocks;
        const std::string memo = DBaseIIIMemo({"first memo", std::string(700, 'x')}, &blocks);
        t.Records = {" abcde  1.50" + std::string("20240229") + "T" + R(std::to_string(blocks[0]), 10),
                     "*xy    -2.25" + std::string("19991231") + "F" + R(std::to_string(blocks[1]), 10)};
        bases.push_back({t, ".dbt", memo});
    }
    {
        TRawTable t = TRawTable();
        t.Version = 0x30;
        t.Flags = 0x02;
        t.Backlink = 263;
        t.Fields = {{"I", 'I', 4}, {"V", 'V', 5, 0, 0x02}, {"T", 'T', 8},
                    {"Y", 'Y', 8}, {"M", 'M', 4},          {"_NullFlags", '0', 1, 0, 0x05}};
        std::vector<int> blocks;
        const std::string memo = FoxProMemo({"memo one", std::string(200, 'y')}, 64, &blocks);
        t.Records = {
            " " + LE32(7) + "ab  \x02" + LE32(2460311) + LE32(1000) + LE64(12345) + LE32(uint32_t(blocks[0])) + "\x01",
            " " + LE32(8) + "abcde" + LE32(0) + LE32(0) + LE64(0) + LE32(uint32_t(blocks[1])) + "\x02"};
        bases.push_back({t, ".fpt", memo});
    }
    {
        TRawTable t;
        t.Version = 0x8C;
        t.DBase7 = true;
        t.Fields = {{"I", 'I', 4}, {"A", '+', 4}, {"TS", '@', 8}, {"O", 'O', 8}, {"M", 'M', 10}};
        std::string iv(512, '\0');
        iv[0] = 3;
        iv.replace(16, 6, std::string("\0\0\x02\x01\x00\x02", 6));
        iv += std::string("\xFF\xFF\x08\x00", 4) + LE32(8 + 5) + "hello";
        iv.resize(1024, '\0');
        iv += std::string("\xFF\xFF\x08\x00", 4) + LE32(8 + 3) + "bye";
        iv.resize(1536, '\0');
        t.Records = {" " + BE32(0x80000001) + BE32(0x80000001) + BE64(0x42CC4D4C7B400000ULL) +
                         BE64(0xBFF8000000000000ULL) + R("1", 10),
                     " " + BE32(0x7FFFFFFF) + BE32(0x80000002) + BE64(0) + BE64(0) + R("2", 10)};
        bases.push_back({t, ".dbt", iv});
    }
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed: the sequence, and so every damaged byte,
    // repeats from run to run. Each call yields 15 bits.
    auto rnd = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    int errors = 0, reads = 0;
    bmtest::TempDir dir;
    for (size_t b = 0; b < bases.size(); ++b) {
        const std::string table = bases[b].table.Bytes();
        // BM_DBF_DAMAGE_ROUNDS asks for a longer run.
        const char* env = std::getenv("BM_DBF_DAMAGE_ROUNDS");
        // The round count applies to each base. A value that is not a number gives 0 rounds for
        // that base.
        const int rounds = env ? std::atoi(env) : 100;
        for (int round = 0; round < rounds; ++round) {
            // Every round damages fresh copies, so damage never piles up from round to round.
            std::string t = table, m = bases[b].memo;
            // One to four hits; about one in three lands in the memo file, the rest in the table.
            const int hits = 1 + int(rnd() % 4);
            for (int k = 0; k < hits; ++k) {
                if (rnd() % 3 == 0) m[rnd() % m.size()] = char(rnd());
                else t[rnd() % t.size()] = char(rnd());
            }
            // In about one round in ten the table or the memo is also truncated to a random
            // length.
            if (rnd() % 10 == 0) t.resize(rnd() % t.size());
            if (rnd() % 10 == 0) m.resize(rnd() % m.size());
            bmtest::WriteFile(dir.file("f.dbf"), t);
            bmtest::WriteFile(dir.file("f" + bases[b].memoExt), m);
            try {
                auto tab = OpenTable(dir, "f.dbf");
                TDBFValue v;
                for (tab->First(); !tab->EOF_(); tab->Next()) {
                    if (!tab->ReadRecord()) break;
                    for (int f = 0; f < tab->FieldCount(); ++f) {
                        // An error while reading a value must name the table file; the outer catch
                        // only requires some message from open or navigation.
                        try {
                            tab->ReadField(f, v);
                            ++reads;
                        } catch (const std::exception& e) {
                            ++errors;
                            EXPECT_NE(std::string(e.what()).find("f.dbf"), std::string::npos) << e.what();
                        }
                    }
                }
            } catch (const std::exception& e) {
                ++errors;
                EXPECT_FALSE(std::string(e.what()).empty());
            }
        }
    }
    // Both counters must be non-zero, so the damage led to read values as well as to errors.
    EXPECT_GT(reads, 0);
    EXPECT_GT(errors, 0);
}
