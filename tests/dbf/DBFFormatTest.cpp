// Format recognition, code pages, and the decoding, null test and encoding
// rules of each format, on tables made byte by byte; record writes with
// autoincrement and the undo journal, checked on the bytes of the file.
#include "DBFRawTable.h"
#include "dbf/UDBFTableFactory.h"
#include "dbf/UDBFDBaseVII.h"
#include "dbf/UDBFVisualFoxPro.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

using namespace dbftest;
using bmtest::ErrorOf;
using bmtest::Hex;

namespace {

// Uses the format found in the file unless an explicit option is given. It calls Open before
// returning, so callers get a table ready for SetRecno and ReadRecord. The default shared mode is
// the one the write tests insert and edit through.
std::unique_ptr<TDBFDBase> OpenTable(const bmtest::TempDir& dir, const std::string& name,
                                     TDBFConnectMode mode = cmShared, TDBFCodePage cp = dpDefault,
                                     TDBFFormat option = dfAuto) {
    auto t = OpenDBFTable(dir.path().string(), name, option, cp, mode);
    t->Open();
    return t;
}

// Positions on a zero-based record number, reads the record and then the field. A failed read is
// flagged as a test failure, but the field is still read.
TDBFValue Value(TDBFDBase& t, int recNo, int field) {
    t.SetRecno(recNo);
    EXPECT_TRUE(t.ReadRecord());
    TDBFValue v;
    t.ReadField(field, v);
    return v;
}

// 0x30 is a version byte that the recognition test maps to Visual FoxPro. The Backlink size is
// carried into every table built here.
TRawTable VfpTable(std::vector<TRawField> fields) {
    TRawTable t;
    t.Version = 0x30;
    t.Backlink = 263;
    t.Fields = std::move(fields);
    return t;
}

}  // namespace

// Each case writes a table with the given version byte and one 8-byte field per letter, named F0,
// F1 and so on, then checks the detected format. A fresh TempDir per case keeps the files apart.
TEST(DBFFormat, RecognitionByVersionByteAndFieldLetters) {
    struct TCase {
        uint8_t version;
        std::vector<char> letters;
        TDBFFormat expected;
    };
    const std::vector<TCase> cases = {
        {0x03, {'C', 'N', 'D', 'L'}, dfdBaseIII},
        {0x83, {'C', 'M'}, dfdBaseIII},
        {0x8B, {'C', 'N', 'D', 'L', 'M'}, dfClipper},
        {0x0B, {'C'}, dfClipper},
        // dBase IV letters in a 0x8B table make it dBase IV/V (see the
        // engine's notes: read as Visual FoxPro its 10-byte memo references
        // would not fit), letters only Visual FoxPro knows make it one.
        {0x8B, {'C', 'F', 'M'}, dfdBaseV},
        {0x8B, {'C', 'B', 'G'}, dfdBaseV},
        {0x8B, {'C', 'I'}, dfVisualFoxPro},
        {0x8B, {'C', 'Y'}, dfVisualFoxPro},
        {0xE5, {'C', 'M'}, dfHiPerSix},
        {0x30, {'C'}, dfVisualFoxPro},
        {0x31, {'I'}, dfVisualFoxPro},
        {0x32, {'V'}, dfVisualFoxPro},
        {0xF5, {'C', 'M'}, dfFoxPro2},
        {0x75, {'C'}, dfFoxPro2},
        {0xF5, {'C', 'F', 'G'}, dfFoxPro2},
        {0xF5, {'C', 'T'}, dfVisualFoxPro},
        {0x04, {'C', 'I', '@'}, dfdBaseVII},
        {0x8C, {'C', 'M'}, dfdBaseVII},
        {0x01, {'C'}, dfdBaseIII},
        // A dBase 7 letter in a 32-byte descriptor makes it dBase 7; the later
        // letters are still read from the 32-byte blocks (and once dBase 7,
        // a table stays dBase 7).
        {0x03, {'@', 'C', 'T'}, dfdBaseVII},
        {0x01, {'T'}, dfVisualFoxPro},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(std::string(1, char(c.version))) + " " + std::string(c.letters.begin(), c.letters.end()));
        bmtest::TempDir dir;
        TRawTable raw;
        raw.Version = c.version;
        // The dBase 7 layout is chosen when the low three bits are 4. Both 0x04 and 0x8C qualify,
        // while 0x03 gives 3, so its '@' case is written with 32-byte descriptors.
        raw.DBase7 = (c.version & 0x07) == 4;
        for (size_t i = 0; i < c.letters.size(); ++i) raw.Fields.push_back({"F" + std::to_string(i), c.letters[i], 8});
        bmtest::WriteFile(dir.file("t.dbf"), raw.Bytes());
        EXPECT_EQ(GetDBFFormat(dir.path().string(), "t", dfAuto), c.expected);
        // An explicit option wins over the file.
        EXPECT_EQ(GetDBFFormat(dir.path().string(), "t", dfCodebase), dfCodebase);
    }
}

TEST(DBFFormat, RecognitionEdgeCases) {
    bmtest::TempDir dir;
    // A missing file answers with the option as given.
    EXPECT_EQ(GetDBFFormat(dir.path().string(), "absent", dfAuto), dfAuto);
    EXPECT_EQ(GetDBFFormat(dir.path().string(), "absent", dfFoxPro2), dfFoxPro2);
    EXPECT_EQ(ErrorOf([&] { CreateDBFTable(dfAuto, dir.path().string(), "x"); }), "Unknown DBFFormat dfAuto");
    // An unknown version byte without descriptors stays undetected.
    TRawTable raw;
    raw.Version = 0x00;
    raw.DataOffset = 33;
    bmtest::WriteFile(dir.file("odd.dbf"), raw.Bytes());
    // The name here carries its extension, and with no descriptors and an unknown version the
    // answer is the dfAuto that was passed in.
    EXPECT_EQ(GetDBFFormat(dir.path().string(), "odd.dbf", dfAuto), dfAuto);
    // Opening such a file fails, and the error text names the undetected format.
    EXPECT_NE(ErrorOf([&] { OpenDBFTable(dir.path().string(), "odd.dbf"); }).find("Unknown DBFFormat dfAuto"),
              std::string::npos);
    // The table name is found whatever the case of the file name.
    raw = TRawTable();
    raw.Fields = {{"A", 'C', 1}};
    bmtest::WriteFile(dir.file("Mixed.DbF"), raw.Bytes());
    // The name is given without extension and in another case, yet the lookup still finds
    // Mixed.DbF.
    EXPECT_EQ(GetDBFFormat(dir.path().string(), "mixed", dfAuto), dfdBaseIII);
    auto t = OpenDBFTable(dir.path().string(), "MIXED");
    // FileName reports the name as it exists on disk, not as it was asked for.
    EXPECT_EQ(t->FileName(), dir.file("Mixed.DbF"));
}

TEST(DBFFormat, ClassesOfTheFormats) {
    bmtest::TempDir dir;
    // Formats 1 to 9 are each passed as a TDBFFormat. Every one must create a table that reports
    // the same format, apart from dBase IV.
    for (int f = 1; f <= 9; ++f) {
        auto t = CreateDBFTable(TDBFFormat(f), dir.path().string(), "x");
        // dBase IV tables are handled as dBase V.
        EXPECT_EQ(t->DBFFormat(), f == dfdBaseIV ? dfdBaseV : TDBFFormat(f));
    }
    EXPECT_EQ(CreateDBFTable(dfFoxPro2, dir.path().string(), "x")->GetMemoExt(), ".FPT");
    EXPECT_EQ(CreateDBFTable(dfHiPerSix, dir.path().string(), "x")->GetMemoExt(), ".SMT");
    EXPECT_EQ(CreateDBFTable(dfClipper, dir.path().string(), "x")->GetMemoExt(), ".DBT");
    EXPECT_EQ(CreateDBFTable(dfdBaseVII, dir.path().string(), "x")->GetIndexExt(), ".MDX");
    EXPECT_EQ(CreateDBFTable(dfVisualFoxPro, dir.path().string(), "x")->GetIndexExt(), ".CDX");
    // dBase III has no index extension, so an empty string comes back.
    EXPECT_EQ(CreateDBFTable(dfdBaseIII, dir.path().string(), "x")->GetIndexExt(), "");
}

TEST(DBFFormat, CodePagesFromTheLanguageDriverOrTheOption) {
    struct TCase {
        uint8_t langDrv;
        TDBFCodePage option;
        int codePage;
        std::string text;  // byte 0xC0 then 0xE9 decoded
    };
    // The unknown driver bytes 0x00 and 0x99 fall back to 1252. An explicit option beats the
    // driver byte: 0xC9 alone gives 1251, but with the Western European option it gives 1252.
    const std::vector<TCase> cases = {
        {0x57, dpDefault, 1252, "Àé"},      {0xC9, dpDefault, 1251, "Ай"}, {0x00, dpDefault, 1252, "Àé"},
        {0x99, dpDefault, 1252, "Àé"},      {0x26, dpDefault, 866, "└щ"},  {0xC9, dpWesternEuropeanANSI, 1252, "Àé"},
        {0x03, dpCyrillicANSI, 1251, "Ай"}, {0x64, dpDefault, 852, "└Ú"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.langDrv));
        bmtest::TempDir dir;
        TRawTable raw;
        raw.LangDrv = c.langDrv;
        raw.Fields = {{"T", 'C', 4}};
        // The leading blank is the deletion flag. The field's two trailing blanks do not appear in
        // the decoded text, which holds only the two characters.
        raw.Records = {" \xC0\xE9  "};
        bmtest::WriteFile(dir.file("cp.dbf"), raw.Bytes());
        auto t = OpenTable(dir, "cp.dbf", cmReadOnly, c.option);
        EXPECT_EQ(t->CodePage(), c.codePage);
        EXPECT_EQ(Value(*t, 0, 0).AsText(), c.text);
    }
    // The language driver table both ways.
    EXPECT_EQ(CodePageOfLanguageDriver(0x57), dpWesternEuropeanANSI);
    EXPECT_EQ(CodePageOfLanguageDriver(0x86), dpGreekDOS);
    EXPECT_EQ(CodePageOfLanguageDriver(0x88), dpTurkishDOS);
    EXPECT_EQ(CodePageOfLanguageDriver(0x37), dpWesternEuropeanDOS);
    EXPECT_EQ(CodePageOfLanguageDriver(0x00), dpDefault);
    EXPECT_EQ(CodePageNumber(dpKorean), 949);
    EXPECT_EQ(LanguageDriverOf(dpKorean), 0x79);
    // Both 0x57 and 0x03 map to the Western European option, but the option maps back only to
    // 0x03. So the driver byte written for an option is not always the byte that was read.
    EXPECT_EQ(LanguageDriverOf(dpWesternEuropeanANSI), 0x03);
}

// The rows cover each null rule: blank fields, a zero-filled character field that is empty but not
// null, an all-zero date, '?' as a logical, and a numeric of asterisks. Non-null numbers keep
// their text, so "+0.10" reads "0.10" and "1e3" stays "1e3". Character fields lose trailing blanks
// but keep leading ones (" x").
TEST(DBFFormat, DBaseIIIValuesAndNulls) {
    bmtest::TempDir dir;
    TRawTable raw;
    raw.Fields = {{"C", 'C', 4}, {"N", 'N', 22, 2}, {"D", 'D', 8}, {"L", 'L', 1}};
    const std::vector<std::pair<std::string, std::string>> rows = {
        // record bytes after the flag, expected texts ("<null>" for null)
        {"abc " + R("12345678901234567.89", 22) + "20240229" + "T", "abc|12345678901234567.89|2024-02-29|True"},
        {"    " + std::string(22, ' ') + "        " + " ", "<null>|<null>|<null>|<null>"},
        {std::string("\0\0\0\0", 4) + R("-.5", 22) + "00000000" + "?", "|-0.5|<null>|<null>"},
        {" x  " + R("7.", 22) + "19000101" + "F", " x|7|1900-01-01|False"},
        {"abcd" + R("+0.10", 22) + "20000101" + "t", "abcd|0.10|2000-01-01|True"},
        {"abcd" + L("3", 22) + "20000101" + "Y", "abcd|3|2000-01-01|True"},
        {"abcd" + R("1e3", 22) + "20000101" + "n", "abcd|1e3|2000-01-01|False"},
        {"abcd" + std::string(22, '*') + "20000101" + "N", "abcd|<null>|2000-01-01|False"},
    };
    // Every record gets a blank deletion flag ahead of its field bytes.
    for (const auto& r : rows) raw.Records.push_back(" " + r.first);
    bmtest::WriteFile(dir.file("v.dbf"), raw.Bytes());
    auto t = OpenTable(dir, "v.dbf", cmReadOnly);
    TDBFValue v;
    for (size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        t->SetRecno(int(r));
        ASSERT_TRUE(t->ReadRecord());
        std::string got;
        for (int f = 0; f < 4; ++f) {
            t->ReadField(f, v);
            // Null fields print as <null> so they differ from empty text, which the third row
            // needs.
            got += (f ? "|" : "") + (v.Kind == vkNull ? std::string("<null>") : v.AsText());
        }
        EXPECT_EQ(got, rows[r].second);
    }
    // Numbers keep the exact decimal text and still work as numbers.
    v = Value(*t, 0, 1);
    EXPECT_EQ(v.Kind, vkNumeric);
    // The value keeps its exact decimal text. EXPECT_DOUBLE_EQ allows the few units of rounding a
    // double needs for 19 significant digits.
    EXPECT_DOUBLE_EQ(v.AsFloat(), 12345678901234567.89);
    // A blank date is null and its decoded value is the date 0.
    t->SetRecno(1);
    ASSERT_TRUE(t->ReadRecord());
    EXPECT_TRUE(t->GetFieldNull(2));
    EXPECT_TRUE(t->GetFieldNull(0));
    t->SetRecno(2);
    ASSERT_TRUE(t->ReadRecord());
    EXPECT_FALSE(t->GetFieldNull(0)) << "a zero byte makes a character field non-null";
}

// The language driver 0xC9 selects code page 1251, so Cyrillic text can be encoded. Each case
// inserts one record and compares the stored bytes, deletion flag included.
TEST(DBFFormat, DBaseIIIEncoding) {
    bmtest::TempDir dir;
    TRawTable raw;
    raw.LangDrv = 0xC9;
    raw.Fields = {{"C", 'C', 6}, {"N", 'N', 8, 2}, {"D", 'D', 8}, {"L", 'L', 1}};
    bmtest::WriteFile(dir.file("e.dbf"), raw.Bytes());
    auto t = OpenTable(dir, "e.dbf");
    struct TCase {
        std::vector<TVirtualValue> values;
        std::string bytes;  // the record after the flag
    };
    // Case 0 pads 1234.5 to two decimals. Case 2 rounds -0.125 to -0.13, keeps only the date part
    // of a date-time and reads "false" as F. Nulls and empty text are stored as blanks.
    const std::vector<TCase> cases = {
        {{TVirtualValue::String("Ёж"), TVirtualValue::String("1234.5"), TVirtualValue::String("2024-02-29"),
          TVirtualValue::Integer(1)},
         "\xA8\xE6    " + R("1234.50", 8) + "20240229T"},
        {{TVirtualValue::Null(), TVirtualValue::Null(), TVirtualValue::Null(), TVirtualValue::Null()},
         std::string(6, ' ') + std::string(8, ' ') + std::string(8, ' ') + " "},
        {{TVirtualValue::String(""), TVirtualValue::Float_(-0.125), TVirtualValue::String("1999-12-31 10:00:00"),
          TVirtualValue::String("false")},
         std::string(6, ' ') + R("-0.13", 8) + "19991231F"},
        {{TVirtualValue::String("abc"), TVirtualValue::Integer(-99999), TVirtualValue::String("20000101"),
          TVirtualValue::String("T")},
         "abc   " + R("-99999.0", 8) + "20000101T"},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        auto values = cases[k].values;
        // Case 3: -99999.00 needs 9 characters; a trailing zero gives way.
        const int rec = t->InsertRecord(values);
        t->SetRecno(rec);
        ASSERT_TRUE(t->ReadRecord());
        EXPECT_EQ(t->RecordBuffer(), " " + cases[k].bytes);
    }
    // A text longer than the field is refused, naming the field.
    std::vector<TVirtualValue> tooLong = {TVirtualValue::String("1234567"), {}, {}, {}};
    const std::string err = ErrorOf([&] { t->InsertRecord(tooLong); });
    EXPECT_NE(err.find("does not fit into a field of 6 bytes"), std::string::npos) << err;
    EXPECT_NE(err.find("field C"), std::string::npos) << err;
    // Characters the code page cannot hold are refused, not replaced.
    std::vector<TVirtualValue> foreign = {TVirtualValue::String("ü"), {}, {}, {}};
    EXPECT_NE(ErrorOf([&] { t->InsertRecord(foreign); }).find("cannot be represented"), std::string::npos);
    // A count of 4 shows that the two refused inserts added no record.
    EXPECT_EQ(t->GetRecordCount(), 4);
}

TEST(DBFFormat, VisualFoxProValues) {
    bmtest::TempDir dir;
    TRawTable raw = VfpTable({{"I", 'I', 4},
                              {"B", 'B', 8, 2},
                              {"Y", 'Y', 8, 4},
                              {"T", 'T', 8},
                              {"V", 'V', 6},
                              {"Q", 'Q', 4},
                              {"N", 'N', 5, 0, 0x02},
                              {"_NullFlags", '0', 1, 0, 0x05}});
    // The double's bit pattern is copied out so it can be written as a little-endian 64-bit field.
    double d = -2.5;
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    // Length bits: V 1, Q 2; null bit of N: 3.
    raw.Records = {
        " " + LE32(uint32_t(-7)) + LE64(bits) + LE64(uint64_t(-1234567)) + LE32(0) + LE32(3600000) +
            std::string("ab    ") + std::string("\x01\x02\0\0", 4) + "   12" + std::string(1, '\0'),
        " " + LE32(5) + LE64(0) + LE64(0) + LE32(2460311) + LE32(1500) + std::string("ab   \x05", 6) +
            std::string("\x01\x02\0\x02", 4) + "     " + "\x07",
        " " + LE32(0) + LE64(0) + LE64(0) + LE32(2460311) + LE32(2500) + std::string("abcdef") +
            std::string("\0\0\0\0", 4) + "     " + std::string(1, '\0'),
    };
    // _NullFlags bits are numbered from 1, with bit n being mask 1<<(n-1). The second record's
    // 0x07 sets all three bits. V therefore takes its length from its last byte (5, giving "ab
    // "), Q takes 2 bytes, and N reads null. With flags 0, the first and third records use the
    // full widths.
    bmtest::WriteFile(dir.file("vfp.dbf"), raw.Bytes());
    auto t = OpenTable(dir, "vfp.dbf", cmReadOnly);
    ASSERT_EQ(t->DBFFormat(), dfVisualFoxPro);
    // _NullFlags is the eighth field, so its index is 7.
    EXPECT_EQ(t->NullMaskFieldIndex(), 7);
    EXPECT_EQ(Value(*t, 0, 0).AsText(), "-7");
    EXPECT_EQ(Value(*t, 0, 1).Float, -2.5);
    // The currency field is a 64-bit integer with four implied decimals, so -1234567 reads as
    // -123.4567.
    EXPECT_EQ(Value(*t, 0, 2).AsText(), "-123.4567");
    // The date-time is a day number followed by milliseconds. Day 0 with 3600000 ms, one hour,
    // reads 1899-12-30 01:00:00.
    EXPECT_EQ(Value(*t, 0, 3).AsText(), "1899-12-30 01:00:00");
    EXPECT_EQ(Value(*t, 0, 4).AsText(), "ab");
    EXPECT_EQ(Hex(Value(*t, 0, 5).Bytes), "01020000");
    EXPECT_EQ(Value(*t, 0, 6).AsText(), "12");
    // Julian day 2460311 is 2024-01-01; 1.5 s rounds to 2 s, 2.5 s to 2 s (ties to even).
    EXPECT_EQ(Value(*t, 1, 3).AsText(), "2024-01-01 00:00:02");
    EXPECT_EQ(Value(*t, 2, 3).AsText(), "2024-01-01 00:00:02");
    EXPECT_EQ(Value(*t, 1, 4).AsText(), "ab   ");
    EXPECT_EQ(Hex(Value(*t, 1, 5).Bytes), "0102");
    EXPECT_EQ(Value(*t, 1, 6).Kind, vkNull);
    EXPECT_EQ(Value(*t, 2, 4).AsText(), "abcdef");
    EXPECT_EQ(Value(*t, 2, 6).Kind, vkNull) << "a blank number is null";
    EXPECT_FALSE(t->GetFieldNull(7));
    EXPECT_EQ(t->GetFieldDbfType(0), 2509);
    EXPECT_EQ(t->GetFieldDbfType(1), 2513);
    EXPECT_EQ(t->GetFieldDbfType(2), 551);
    EXPECT_EQ(t->GetFieldDbfType(7), 2522);
}

TEST(DBFFormat, VisualFoxProVarcharAndNullWrites) {
    bmtest::TempDir dir;
    // V is flagged nullable (0x02), so it gets a length bit and a null bit. W gets only a length
    // bit, so a null there can only be stored as empty.
    TRawTable raw = VfpTable({{"V", 'V', 10, 0, 0x02}, {"W", 'V', 4}, {"Q", 'Q', 3}, {"_NullFlags", '0', 1, 0, 0x05}});
    bmtest::WriteFile(dir.file("v.dbf"), raw.Bytes());
    auto t = OpenTable(dir, "v.dbf");
    auto* vfp = dynamic_cast<TDBFVisualFoxPro*>(t.get());
    ASSERT_NE(vfp, nullptr);
    EXPECT_EQ(vfp->LengthBitOf(0), 1);
    EXPECT_EQ(vfp->NullBitOf(0), 2);
    EXPECT_EQ(vfp->LengthBitOf(1), 3);
    // One value per field; the one for _NullFlags is not used.
    std::vector<TVirtualValue> a = {TVirtualValue::String("ab"),
                                    TVirtualValue::String("full"),
                                    TVirtualValue::Blob(std::string("\x00\xFF", 2)),
                                    {}};
    t->InsertRecord(a);
    std::vector<TVirtualValue> b = {TVirtualValue::Null(), TVirtualValue::Null(), TVirtualValue::Null(), {}};
    t->InsertRecord(b);
    t->SetRecno(0);
    ASSERT_TRUE(t->ReadRecord());
    // In record a, "ab" is padded to 10 bytes with its length 2 in the last byte. "full" fills W,
    // so W needs no length byte. Q holds 2 of its 3 bytes plus the length 2. The flags 0x09 set
    // bit 1 (V's length) and bit 4 (Q's length).
    EXPECT_EQ(t->RecordBuffer(), std::string(" ab       \x02"
                                             "full"
                                             "\x00\xFF\x02"
                                             "\x09",
                                             19));
    t->SetRecno(1);
    ASSERT_TRUE(t->ReadRecord());
    // In record b, the all-null values leave blanks or zeros with length 0. The flags 0x0F set
    // bits 1 to 4, including V's null bit 2.
    EXPECT_EQ(t->RecordBuffer(), std::string(" "
                                             "         \x00"
                                             "   \x00"
                                             "\x00\x00\x00"
                                             "\x0F",
                                             19));
    EXPECT_EQ(Value(*t, 0, 0).AsText(), "ab");
    EXPECT_EQ(Value(*t, 0, 1).AsText(), "full");
    EXPECT_EQ(Value(*t, 1, 0).Kind, vkNull);
    EXPECT_EQ(Value(*t, 1, 1).AsText(), "") << "a V field without a null bit reads empty";
    EXPECT_EQ(Hex(Value(*t, 0, 2).Bytes), "00FF");
    EXPECT_EQ(Value(*t, 1, 2).AsText(), "");
}

TEST(DBFFormat, VisualFoxProAutoincrementAdvancesTheDescriptor) {
    bmtest::TempDir dir;
    // Field flags 0x0C, with next value 10 and step 5, make ID autoincrement. Each insert ignores
    // the 999 supplied and gets 10, 15 and then 20.
    TRawTable raw = VfpTable({{"ID", 'I', 4, 0, 0x0C, 10, 5}, {"NAME", 'C', 4}});
    bmtest::WriteFile(dir.file("ai.dbf"), raw.Bytes());
    auto t = OpenTable(dir, "ai.dbf");
    EXPECT_EQ(t->GetFieldDbfType(0), 552);
    for (int k = 0; k < 3; ++k) {
        std::vector<TVirtualValue> v = {TVirtualValue::Integer(999), TVirtualValue::String("n")};
        t->InsertRecord(v);
        EXPECT_EQ(v[0].ValueKind, vvInteger);
        EXPECT_EQ(v[0].Int, 10 + 5 * k) << "the generated number comes back in the value";
    }
    // An edit leaves the generated number alone.
    std::vector<TVirtualValue> e = {TVirtualValue::Integer(1), TVirtualValue::String("e")};
    t->SetRecno(0);
    t->EditRecord(e);
    EXPECT_EQ(Value(*t, 0, 0).Int, 10);
    EXPECT_EQ(Value(*t, 2, 0).Int, 20);
    // Resetting closes the table, so the descriptor's updated bytes are on disk before the file is
    // read raw.
    t.reset();
    const std::string bytes = bmtest::ReadFile(dir.file("ai.dbf"));
    // The first descriptor starts at byte 32. At its offset 19 sit the next value as a
    // little-endian 32-bit number, 25 = 10 + 3*5, followed by the step byte.
    EXPECT_EQ(Hex(bytes.substr(32 + 19, 5)), "1900000005") << "next value 25, step 5";
}

// dBase 7 stores integers big-endian with the top bit flipped: 0x80000005 reads 5 and 0x7FFFFFFF
// reads -1. Four zero bytes, as in the first record, read as 0.
TEST(DBFFormat, DBase7Values) {
    bmtest::TempDir dir;
    TRawTable raw;
    raw.Version = 0x04;
    raw.DBase7 = true;
    raw.LangDrv = 0;
    raw.Fields = {{"I", 'I', 4}, {"A", '+', 4, 0, 0, 7}, {"TS", '@', 8}, {"O", 'O', 8}, {"NAME", 'C', 3}};
    // 2024-01-01 12:00:00 as dBase 7 milliseconds.
    const double ms = (double(DaysFromCivil(2024, 1, 1) - DaysFromCivil(1, 1, 1)) + 1) * 86400000.0 + 43200000.0;
    uint64_t msBits;
    std::memcpy(&msBits, &ms, 8);
    double o = 1.5;
    uint64_t oBits;
    std::memcpy(&oBits, &o, 8);
    // Doubles are stored big-endian with the sign bit set for positive values and every bit
    // inverted for negative ones. So 1.5 is oBits with bit 63 set, -1.5 is ~oBits with bit 63
    // cleared, and all-zero bytes read as 0.0.
    raw.Records = {" " + BE32(0) + BE32(0x80000003) + BE64(msBits) + BE64(oBits | (uint64_t(1) << 63)) + "abc",
                   " " + BE32(0x80000005) + BE32(0x80000004) + BE64(0) + BE64(~oBits ^ (uint64_t(1) << 63)) + "   ",
                   " " + BE32(0x7FFFFFFF) + BE32(0x80000005) + BE64(0) + BE64(0) + "   "};
    bmtest::WriteFile(dir.file("d7.dbf"), raw.Bytes());
    {
        auto t = OpenTable(dir, "d7.dbf");
        ASSERT_EQ(t->DBFFormat(), dfdBaseVII);
        EXPECT_EQ(t->GetFieldName(4), "NAME");
        EXPECT_EQ(Value(*t, 0, 0).AsText(), "0");
        EXPECT_EQ(Value(*t, 1, 0).AsText(), "5");
        EXPECT_EQ(Value(*t, 2, 0).AsText(), "-1");
        EXPECT_EQ(Value(*t, 0, 1).AsText(), "3");
        EXPECT_EQ(Value(*t, 0, 2).AsText(), "2024-01-01 12:00:00");
        // A timestamp of all zero bytes reads as null.
        EXPECT_EQ(Value(*t, 1, 2).Kind, vkNull);
        EXPECT_EQ(Value(*t, 0, 3).Float, 1.5);
        EXPECT_EQ(Value(*t, 2, 3).Float, 0.0);
        EXPECT_EQ(Value(*t, 0, 4).AsText(), "abc");
        EXPECT_EQ(t->GetFieldDbfType(1), 552);
        // Writing: the autoincrement value comes from the descriptor.
        std::vector<TVirtualValue> v = {TVirtualValue::Integer(-2), TVirtualValue::Null(),
                                        TVirtualValue::String("2024-01-01 12:00:00"), TVirtualValue::Float_(-1.5),
                                        TVirtualValue::String("xyz")};
        const int rec = t->InsertRecord(v);
        // The null given for the '+' field is replaced by 7, the descriptor's next value, and
        // written as 0x80000007.
        EXPECT_EQ(v[1].Int, 7);
        t->SetRecno(rec);
        ASSERT_TRUE(t->ReadRecord());
        EXPECT_EQ(t->RecordBuffer(), raw.Records[0].substr(0, 1) + BE32(0x7FFFFFFE) + BE32(0x80000007) + BE64(msBits) +
                                         BE64(~oBits ^ (uint64_t(1) << 63)) + "xyz");
        // Under the flipped-bit encoding INT32_MIN would be four zero bytes, and those read back
        // as 0.
        std::vector<TVirtualValue> bad = {TVirtualValue::Integer(INT32_MIN), {}, {}, {}, {}};
        EXPECT_NE(ErrorOf([&] { t->InsertRecord(bad); }).find("Integer value $80000000 not allowed"),
                  std::string::npos);
    }
    const std::string bytes = bmtest::ReadFile(dir.file("d7.dbf"));
    // The counter reads 8, one past the 7 that the first insert consumed.
    EXPECT_EQ(Hex(bytes.substr(68 + 48 + 42, 4)), "08000000")
        << "the refused insert failed before the autoincrement field";
}

TEST(DBFFormat, MemoWritesAppendOnlyChangedValues) {
    struct TCase {
        uint8_t version;
        uint8_t flags;
        const char* memoExt;
        int fieldLength;
    };
    // Each case pairs a version byte with its memo file kind. Visual FoxPro memo references take 4
    // bytes, the others 10.
    for (const TCase c : {TCase{0x83, 0, ".dbt", 10}, TCase{0xF5, 2, ".fpt", 10}, TCase{0x30, 2, ".fpt", 4},
                          TCase{0x8B, 0, ".dbt", 10}, TCase{0xE5, 0, ".smt", 10}}) {
        SCOPED_TRACE(int(c.version));
        bmtest::TempDir dir;
        TRawTable raw;
        raw.Version = c.version;
        raw.Flags = c.flags;
        raw.LangDrv = 0xC9;
        if (c.version == 0x30) raw.Backlink = 263;
        raw.Fields = {{"ID", 'N', 3}, {"NOTES", 'M', c.fieldLength}};
        bmtest::WriteFile(dir.file("m.dbf"), raw.Bytes());
        // An empty memo file of the kind, as a fresh table has it.
        std::unique_ptr<TDBFMemoFile> memo;
        const std::string memoPath = dir.file(std::string("m") + c.memoExt);
        // The memo class matches the version: dBase III, Clipper and HiPerSix each have their own
        // class, while 0xF5 and 0x30 share the FoxPro one.
        if (c.version == 0x83) memo = std::make_unique<TDBFMemoFile>(memoPath, TDBFOpenMode::ReadWriteShared);
        else if (c.version == 0x8B) memo = std::make_unique<TDBFClipperMemo>(memoPath, TDBFOpenMode::ReadWriteShared);
        else if (c.version == 0xE5) memo = std::make_unique<TDBFHiPerSixMemo>(memoPath, TDBFOpenMode::ReadWriteShared);
        else memo = std::make_unique<TDBFFoxProMemo>(memoPath, TDBFOpenMode::ReadWriteShared);
        memo->CreateNew();
        // Resetting closes the new memo file before the table opens it.
        memo.reset();

        auto t = OpenTable(dir, "m.dbf");
        std::vector<TVirtualValue> v = {TVirtualValue::Integer(1), TVirtualValue::String("Привет, мемо")};
        t->InsertRecord(v);
        const auto size1 = std::filesystem::file_size(memoPath);
        t->SetRecno(0);
        ASSERT_TRUE(t->ReadRecord());
        // The reference bytes are copied so they can be compared after each edit.
        const std::string ref1 = std::string(t->GetFieldBytes(1));
        // The same text again: reference and memo file unchanged.
        t->EditRecord(v);
        EXPECT_EQ(std::filesystem::file_size(memoPath), size1);
        t->SetRecno(0);
        ASSERT_TRUE(t->ReadRecord());
        EXPECT_EQ(std::string(t->GetFieldBytes(1)), ref1);
        // Another text: a new block and a new reference.
        v[1] = TVirtualValue::String("другой");
        t->EditRecord(v);
        EXPECT_GT(std::filesystem::file_size(memoPath), size1);
        t->SetRecno(0);
        ASSERT_TRUE(t->ReadRecord());
        EXPECT_NE(std::string(t->GetFieldBytes(1)), ref1);
        EXPECT_EQ(Value(*t, 0, 1).AsText(), "другой");
        // The memo holds the table's code page (cp1251 here), not UTF-8.
        const std::string memoBytes = bmtest::ReadFile(memoPath);
        EXPECT_NE(memoBytes.find("\xE4\xF0\xF3\xE3\xEE\xE9"), std::string::npos);
        // Null clears the reference.
        v[1] = TVirtualValue::Null();
        t->EditRecord(v);
        EXPECT_EQ(Value(*t, 0, 1).Kind, vkNull);
        // An empty text over no memo writes no block.
        const auto size2 = std::filesystem::file_size(memoPath);
        // Inserting empty text stores no reference, so the record reads back null, as checked at
        // the end. Editing record 0 to empty text adds no block either.
        std::vector<TVirtualValue> empty = {TVirtualValue::Integer(2), TVirtualValue::String("")};
        t->InsertRecord(empty);
        t->SetRecno(0);
        t->EditRecord(empty);
        EXPECT_EQ(std::filesystem::file_size(memoPath), size2);
        EXPECT_EQ(Value(*t, 1, 1).Kind, vkNull);
    }
}

TEST(DBFFormat, UndoJournalRestoresTheRecordsByteForByte) {
    bmtest::TempDir dir;
    TRawTable raw;
    raw.Version = 0x83;
    raw.Fields = {{"NAME", 'C', 6}, {"QTY", 'N', 4}, {"NOTES", 'M', 10}};
    std::vector<int> blocks;
    // DBaseIIIMemo returns the block numbers through blocks, and they go into the 10-byte
    // references. Record 2 starts out deleted, and records 2 and 3 have no memo.
    const std::string memo = DBaseIIIMemo({"first", "second"}, &blocks);
    raw.Records = {" one   " + R("1", 4) + R(std::to_string(blocks[0]), 10),
                   " two   " + R("2", 4) + R(std::to_string(blocks[1]), 10), "*three " + R("3", 4) + R("", 10),
                   " four  " + R("4", 4) + R("", 10)};
    const std::string original = raw.Bytes();
    bmtest::WriteFile(dir.file("j.dbf"), original);
    bmtest::WriteFile(dir.file("j.dbt"), memo);
    {
        auto t = OpenTable(dir, "j.dbf");
        t->StartTransaction();
        std::vector<TVirtualValue> ins = {TVirtualValue::String("new"), TVirtualValue::Integer(9),
                                          TVirtualValue::String("memo of new")};
        t->InsertRecord(ins);
        std::vector<TVirtualValue> ed = {TVirtualValue::String("ONE"), TVirtualValue::Integer(11),
                                         TVirtualValue::String("changed memo")};
        t->SetRecno(0);
        t->EditRecord(ed);
        ed[0] = TVirtualValue::String("again");
        t->SetRecno(0);
        t->EditRecord(ed);  // edited twice: the first image wins
        t->SetRecno(1);
        t->SetRecordDeleted(true);
        t->SetRecno(2);
        t->SetRecordDeleted(true);  // already deleted: stays deleted
        t->SetRecno(3);
        t->SetRecordDeleted(false);
        t->SetRecno(4);
        t->SetRecordDeleted(false);  // the new record, undeleted again
        t->InsertRecord(ins);
        EXPECT_TRUE(t->InTransaction());
        t->RollbackTransaction();
        EXPECT_FALSE(t->InTransaction());
        // A rollback outside a transaction does nothing.
        t->RollbackTransaction();
    }
    const std::string after = bmtest::ReadFile(dir.file("j.dbf"));
    const size_t recLen = size_t(raw.RecordLength());
    // The two inserted records stay in the file, so it grows by two record lengths. The rollback
    // marks them deleted rather than cutting them off.
    ASSERT_EQ(after.size(), original.size() + 2 * recLen);
    std::string expectedHeader = original.substr(0, 32);
    expectedHeader[4] = 6;  // the record count is not reduced
    EXPECT_EQ(Hex(after.substr(0, 32)), Hex(expectedHeader));
    // The compared range skips the 32 header bytes and the original last byte, the end marker,
    // which the inserts moved to the new end.
    EXPECT_EQ(after.substr(32, original.size() - 33), original.substr(32, original.size() - 33))
        << "header, descriptors and the four old records are restored";
    // The first new record starts where the old end marker was.
    const size_t newAt = original.size() - 1;
    EXPECT_EQ(after[newAt], '*');
    EXPECT_EQ(after[newAt + recLen], '*');
    EXPECT_EQ(after.substr(newAt + 1, 10), "new   " + R("9", 4));
    EXPECT_EQ(after.back(), '\x1A');

    // Commit keeps the changes and ends the journal.
    auto t = OpenTable(dir, "j.dbf");
    t->StartTransaction();
    t->SetRecno(0);
    t->SetRecordDeleted(true);
    t->CommitTransaction();
    // After the commit there is no journal left, so this rollback leaves record 0 deleted.
    t->RollbackTransaction();
    t->SetRecno(0);
    ASSERT_TRUE(t->ReadRecord());
    EXPECT_TRUE(t->RecordDeleted());
}

TEST(DBFFormat, CodebaseRecordsHaveNoDeletionFlag) {
    bmtest::TempDir dir;
    TRawTable raw;
    raw.Fields = {{"A", 'C', 3}, {"N", 'N', 2}};
    // RecLen 5 is just the 3 + 2 field bytes with no flag byte, so field 0 starts at offset 0 and
    // '*' is an ordinary data character.
    raw.RecLen = 5;
    raw.Records = {"abc 1", "*yz 2"};
    const std::string original = raw.Bytes();
    bmtest::WriteFile(dir.file("cb.dbf"), original);
    auto t = OpenTable(dir, "cb.dbf", cmShared, dpDefault, dfCodebase);
    ASSERT_EQ(t->DBFFormat(), dfCodebase);
    EXPECT_EQ(t->GetFieldOffset(0), 0);
    EXPECT_EQ(Value(*t, 1, 0).AsText(), "*yz");
    EXPECT_FALSE(t->RecordDeleted()) << "a leading '*' is data";
    EXPECT_NE(ErrorOf([&] { t->SetRecordDeleted(true); }).find("has no deletion flag"), std::string::npos);
    // An insert rolled back is cut off again.
    t->StartTransaction();
    std::vector<TVirtualValue> v = {TVirtualValue::String("new"), TVirtualValue::Integer(3)};
    t->InsertRecord(v);
    EXPECT_EQ(t->GetRecordCount(), 3);
    // Here a rolled-back insert is cut off, so the file afterwards matches the original byte for
    // byte.
    t->RollbackTransaction();
    EXPECT_EQ(t->GetRecordCount(), 2);
    t.reset();
    EXPECT_EQ(bmtest::ReadFile(dir.file("cb.dbf")), original);
}

TEST(DBFFormat, HiPerSixMemoReferences) {
    bmtest::TempDir dir;
    TRawTable raw;
    raw.Version = 0xE5;
    raw.Fields = {{"NOTES", 'M', 10}};
    std::string smt(512, '\0');
    // The header holds 10 and 64. With 64-byte blocks, the 512-byte header covers blocks 0 to 7
    // and the first text begins at block 8. Padding 512 + 70 bytes to 640 fills blocks 8 and 9, so
    // the next block handed out is 10.
    smt.replace(0, 8, LE32(10) + LE32(64));
    smt.replace(8, 7, "SIxMemo");
    smt += std::string(70, 'h');
    smt.resize(640, '\0');
    // A reference is a 2-byte tag, a 32-bit length and a 32-bit block number, all little-endian.
    // Record 0 has tag 1 and 70 bytes at block 8. Record 2 points at the same text with tag 2 and
    // reads null, as does the blank record 1.
    raw.Records = {" " + std::string("\x01\x00", 2) + LE32(70) + LE32(8), " " + std::string(10, ' '),
                   " " + std::string("\x02\x00", 2) + LE32(70) + LE32(8)};
    bmtest::WriteFile(dir.file("h.dbf"), raw.Bytes());
    bmtest::WriteFile(dir.file("h.smt"), smt);
    auto t = OpenTable(dir, "h.dbf");
    ASSERT_EQ(t->DBFFormat(), dfHiPerSix);
    EXPECT_EQ(Value(*t, 0, 0).AsText(), std::string(70, 'h'));
    EXPECT_EQ(Value(*t, 1, 0).Kind, vkNull);
    EXPECT_EQ(Value(*t, 2, 0).Kind, vkNull);
    std::vector<TVirtualValue> v = {TVirtualValue::String("neu")};
    t->SetRecno(1);
    t->EditRecord(v);
    t->SetRecno(1);
    ASSERT_TRUE(t->ReadRecord());
    // "neu" gets tag 1, length 3 and block 10.
    EXPECT_EQ(Hex(std::string(t->GetFieldBytes(0))), "0100"
                                                     "03000000"
                                                     "0A000000");
    EXPECT_EQ(Value(*t, 1, 0).AsText(), "neu");
}

// DescribeField takes the running bit counter by reference, starting at 1, and advances it for
// each field that uses _NullFlags bits. Fields flagged 0x02 come back not required, and _NullFlags
// itself comes back hidden.
TEST(DBFFormat, DescribeFieldForTheSqlLayer) {
    bmtest::TempDir dir;
    TRawTable raw = VfpTable({{"ID", 'I', 4, 0, 0x0C, 1, 1},
                              {"NAME", 'V', 12, 0, 0x02},
                              {"PRICE", 'N', 10, 2},
                              {"QTY", 'N', 20},
                              {"RATE", 'B', 8, 3},
                              {"AT", 'T', 8, 0, 0x02},
                              {"CASH", 'Y', 8, 4},
                              {"NOTES", 'M', 4},
                              {"OK", 'L', 1},
                              {"_NullFlags", '0', 1, 0, 0x05}});
    bmtest::WriteFile(dir.file("d.dbf"), raw.Bytes());
    auto t = OpenTable(dir, "d.dbf", cmReadOnly);
    struct TExpected {
        int dbType;
        TVirtualDataType type;
        int length, scale;
        bool autoinc, required, hidden;
    };
    // The 20-digit numeric with no decimals maps to vdtInt64, and the 10,2 one to vdtDouble with
    // its length and scale kept. Among the fixed-size types only the B field reports a nonzero
    // length.
    const TExpected expected[] = {
        {552, vdtInt32, 0, 0, true, true, false},     {2503, vdtText, 12, 0, false, false, false},
        {2515, vdtDouble, 10, 2, false, true, false}, {2515, vdtInt64, 20, 0, false, true, false},
        {2515, vdtDouble, 11, 3, false, true, false}, {2518, vdtDateTime, 0, 0, false, false, false},
        {551, vdtCurrency, 0, 4, false, true, false}, {2505, vdtMemo, 0, 0, false, true, false},
        {2520, vdtBoolean, 0, 0, false, true, false}, {2522, vdtVarBytes, 0, 0, false, true, true},
    };
    int bit = 1;
    for (int f = 0; f < t->FieldCount(); ++f) {
        SCOPED_TRACE(t->GetFieldName(f));
        TVirtualFieldDesc d;
        t->DescribeField(f, bit, d);
        EXPECT_EQ(d.Name, t->GetFieldName(f));
        EXPECT_EQ(d.FieldNo, f);
        EXPECT_EQ(d.DBType, expected[f].dbType);
        EXPECT_EQ(d.DataType, expected[f].type);
        EXPECT_EQ(d.Length, expected[f].length);
        EXPECT_EQ(d.Scale, expected[f].scale);
        EXPECT_EQ(d.IsAutoIncrement, expected[f].autoinc);
        EXPECT_EQ(d.Required, expected[f].required);
        EXPECT_EQ(d.Hidden, expected[f].hidden);
        EXPECT_FALSE(d.IsKey);
    }
    EXPECT_EQ(bit, 4) << "V: length and null bit, T: null bit";
}

TEST(DBFFormat, DBase7FieldProperties) {
    bmtest::TempDir dir;
    TRawTable raw;
    raw.Version = 0x04;
    raw.DBase7 = true;
    raw.Fields = {{"NAME", 'C', 8}, {"QTY", 'N', 6, 1}, {"ID", 'I', 4}};
    // Properties: NAME required with default "anon", QTY default 1.5, ID a
    // minimum (ignored), and a constraint element (not a standard property).
    std::string props(16, '\0');
    props[0] = 4;
    props[2] = 16;
    auto desc = [](int field, int prop, int type, int isConstraint, int dataOffset, int dataLength) {
        std::string d(15, '\0');
        d[2] = char(field);
        d[4] = char(prop);
        d[5] = char(type);
        d[6] = char(isConstraint);
        d[11] = char(dataOffset);
        d[13] = char(dataLength);
        return d;
    };
    // Property data starts after a 16-byte header and four 15-byte descriptors, at byte 76. "anon"
    // sits at 76, "1.5" at 80 and the four-byte integer at 83.
    const int data = 16 + 4 * 15;
    props += desc(1, 1, 1, 2, 0, 0) + desc(1, 4, 1, 2, data, 4) + desc(2, 4, 2, 2, data + 4, 3) +
             desc(3, 2, 11, 2, data + 7, 4);
    props += "anon" + std::string("1.5") + BE32(0x80000001);
    raw.Terminator = true;
    raw.Backlink = int(props.size());
    std::string bytes = raw.Bytes();
    // The properties are written right after the header, the three 48-byte descriptors and the
    // terminator.
    bytes.replace(68 + 3 * 48 + 1, props.size(), props);
    bmtest::WriteFile(dir.file("p.dbf"), bytes);
    auto t = OpenTable(dir, "p.dbf", cmReadOnly);
    auto* d7 = dynamic_cast<TDBFDBaseVII*>(t.get());
    ASSERT_NE(d7, nullptr);
    ASSERT_EQ(d7->Constraints().size(), 4u);
    int bit = 1;
    TVirtualFieldDesc d;
    t->DescribeField(0, bit, d);
    EXPECT_TRUE(d.Required);
    EXPECT_EQ(d.DefaultValue.AsText(), "anon");
    t->DescribeField(1, bit, d);
    EXPECT_EQ(d.DefaultValue.Kind, vkNumeric);
    EXPECT_EQ(d.DefaultValue.AsText(), "1.5");
    t->DescribeField(2, bit, d);
    // The minimum on ID is not a default, so ID has none.
    EXPECT_EQ(d.DefaultValue.Kind, vkEmpty);
    // Property data is decoded like dBase 7 integer fields, so 0x80000001 reads 1.
    EXPECT_EQ(d7->GetPropValue(d7->Constraints()[3]).AsText(), "1");
}

TEST(DBFFormat, NumbersRoundToTheDecimalsAndGiveUpOnlyTrailingZeros) {
    bmtest::TempDir dir;
    TRawTable raw;
    raw.Fields = {{"N", 'N', 6, 4}};
    bmtest::WriteFile(dir.file("n.dbf"), raw.Bytes());
    auto t = OpenTable(dir, "n.dbf");
    // The field is 6 wide with 4 decimals. "12.5" would need "12.5000", 7 characters, so one zero
    // gives way. "99.99999" rounds to 100.0000 and drops two zeros. "-0.00001" rounds to zero and
    // loses its sign. Empty text stores blanks.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"12.5", "12.500"},     {"1.23456", "1.2346"}, {"-1.5", "-1.500"}, {"-0.00001", "0.0000"},
        {"99.99999", "100.00"}, {"1e-3", "0.0010"},    {"0", "0.0000"},    {"", "      "}};
    for (const auto& [in, stored] : cases) {
        SCOPED_TRACE(in);
        std::vector<TVirtualValue> v = {TVirtualValue::String(in)};
        const int rec = t->InsertRecord(v);
        t->SetRecno(rec);
        ASSERT_TRUE(t->ReadRecord());
        EXPECT_EQ(std::string(t->GetFieldBytes(0)), R(stored, 6));
    }
    std::vector<TVirtualValue> wide = {TVirtualValue::String("123.45")};
    t->SetRecno(t->InsertRecord(wide));
    ASSERT_TRUE(t->ReadRecord());
    // "123.45" fills all six characters, keeping two of the four decimals.
    EXPECT_EQ(std::string(t->GetFieldBytes(0)), "123.45");
    // Digits that do not fit are refused, not cut.
    std::vector<TVirtualValue> big = {TVirtualValue::String("12345.6")};
    // Fitting "12345.6" would mean dropping a nonzero digit, so the insert is refused rather than
    // rounded to five characters.
    EXPECT_NE(ErrorOf([&] { t->InsertRecord(big); }).find("does not fit into a numeric field of width 6"),
              std::string::npos);
}

TEST(DBFFormat, EveryCodePageOptionHasAConverter) {
    // Each k from 1 to 23 is cast straight to the enum. Every option must name a code page with a
    // converter, pass ASCII through unchanged and survive the round trip through its language
    // driver byte.
    for (int k = 1; k < 24; ++k) {
        const TDBFCodePage cp = TDBFCodePage(k);
        SCOPED_TRACE(CodePageNumber(cp));
        TCodePageConverter conv(CodePageNumber(cp));
        EXPECT_EQ(conv.ToUtf8("Az09"), "Az09");
        // The language driver byte written for an option reads back as it.
        EXPECT_EQ(CodePageOfLanguageDriver(LanguageDriverOf(cp)), cp);
    }
}
