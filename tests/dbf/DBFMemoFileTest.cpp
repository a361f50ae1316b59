// The five memo file kinds, byte for byte: new files, appended values, block
// headers and padding, reading back, reading files written by hand, zapping.
#include "DBFRawTable.h"
#include "dbf/UDBFMemoFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace dbftest;
using bmtest::ErrorOf;
using bmtest::Hex;

namespace {

template <class T>
std::unique_ptr<TDBFMemoFile> NewMemo(const std::string& file) {
    auto m = std::make_unique<T>(file, TDBFOpenMode::ReadWriteShared);
    m->CreateNew();
    return m;
}

template <class T>
std::unique_ptr<TDBFMemoFile> OpenMemo(const std::string& file) {
    auto m = std::make_unique<T>(file, TDBFOpenMode::ReadWriteShared);
    m->Open();
    return m;
}

}  // namespace

TEST(DBFMemoFile, NewFilesOfEveryKind) {
    bmtest::TempDir dir;
    struct TCase {
        const char* name;
        std::function<std::unique_ptr<TDBFMemoFile>(const std::string&)> make;
        size_t size;
        std::string head;  // the leading bytes, hex
        uint32_t blockSize;
        int64_t next;
    };
    const std::vector<TCase> cases = {
        {"III.DBT", NewMemo<TDBFMemoFile>, 512, "01000000", 512, 1},
        {"CLP.DBT", NewMemo<TDBFClipperMemo>, 512, "01000000", 512, 1},
        {"IV.DBT", NewMemo<TDBFIVMemo>, 1024,
         "01000000000000004956000000000000"
         "00000201"
         "0004",
         1024, 1},
        {"FOX.FPT", NewMemo<TDBFFoxProMemo>, 512,
         "00000008"
         "0000"
         "0040",
         64, 8},
        {"SIX.SMT", NewMemo<TDBFHiPerSixMemo>, 512,
         "08000000"
         "40000000"
         "5349784D656D6F00",
         64, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = c.make(dir.file(c.name));
        EXPECT_EQ(m->BlockSize(), c.blockSize);
        EXPECT_EQ(m->NextBlock(), c.next);
        m.reset();
        const std::string bytes = bmtest::ReadFile(dir.file(c.name));
        ASSERT_EQ(bytes.size(), c.size);
        const std::string head = Hex(bytes.substr(0, c.head.size() / 2));
        EXPECT_EQ(head, c.head);
        EXPECT_EQ(bytes.find_first_not_of('\0', c.head.size() / 2), std::string::npos) << "the rest is zero";
    }
}

TEST(DBFMemoFile, DBaseIIIValueEndsWithTwoEofBytesAndPadsToTheBlock) {
    bmtest::TempDir dir;
    auto m = NewMemo<TDBFMemoFile>(dir.file("a.dbt"));
    const std::string value(1000, 'v');
    EXPECT_EQ(m->Write(value), 1);
    EXPECT_EQ(m->NextBlock(), 3);
    std::string back;
    m->Read(back, 1, 0);
    EXPECT_EQ(back, value);
    m.reset();
    const std::string bytes = bmtest::ReadFile(dir.file("a.dbt"));
    ASSERT_EQ(bytes.size(), 1536u);
    EXPECT_EQ(Hex(bytes.substr(0, 4)), "03000000");
    EXPECT_EQ(bytes.substr(512, 1000), value);
    EXPECT_EQ(Hex(bytes.substr(1512, 2)), "1A1A");
    EXPECT_EQ(bytes.find_first_not_of('\0', 1514), std::string::npos);
}

TEST(DBFMemoFile, FoxProValueHasABigEndianBlockHeader) {
    bmtest::TempDir dir;
    auto m = NewMemo<TDBFFoxProMemo>(dir.file("a.fpt"));
    EXPECT_EQ(m->Write("0123456789"), 8);
    m.reset();
    const std::string bytes = bmtest::ReadFile(dir.file("a.fpt"));
    ASSERT_EQ(bytes.size(), 576u);  // 9 blocks of 64: the value takes block 8 only
    EXPECT_EQ(Hex(bytes.substr(0, 8)), "0000000900000040");
    EXPECT_EQ(Hex(bytes.substr(512, 8)), "000000010000000A");
    EXPECT_EQ(bytes.substr(520, 10), "0123456789");
    auto r = OpenMemo<TDBFFoxProMemo>(dir.file("a.fpt"));
    std::string back;
    r->Read(back, 8, 0);
    EXPECT_EQ(back, "0123456789");
    EXPECT_EQ(r->LastRecordType(), 1);
}

TEST(DBFMemoFile, DBaseIVBlockHeaderAndEmptyValue) {
    bmtest::TempDir dir;
    auto m = NewMemo<TDBFIVMemo>(dir.file("a.dbt"));
    EXPECT_EQ(m->Write(""), 1);
    EXPECT_EQ(m->Write("hello"), 2);
    EXPECT_EQ(m->NextBlock(), 3);
    std::string back = "x";
    m->Read(back, 1, 0);
    EXPECT_EQ(back, "");
    m->Read(back, 2, 0);
    EXPECT_EQ(back, "hello");
    m.reset();
    const std::string bytes = bmtest::ReadFile(dir.file("a.dbt"));
    ASSERT_EQ(bytes.size(), 3072u);
    EXPECT_EQ(Hex(bytes.substr(1024, 8)), "FFFF080008000000");
    EXPECT_EQ(Hex(bytes.substr(2048, 8)), "FFFF08000D000000");
}

TEST(DBFMemoFile, DBaseIVWrongBlockHeaders) {
    bmtest::TempDir dir;
    std::string file(512, '\0');
    file.replace(16, 6, std::string("\0\0\x02\x01\x00\x02", 6));
    file[0] = 4;
    file += std::string("\xFF\xFF\x08\x01\x10\x00\x00\x00", 8) + std::string(504, 'a');
    file += std::string("\xFF\xFF\x08\x00\x04\x00\x00\x00", 8) + std::string(504, 'b');
    file += std::string("\xFF\xFF\x08\x00\x00\x10\x00\x00", 8) + std::string(504, 'c');
    bmtest::WriteFile(dir.file("w.dbt"), file);
    auto m = OpenMemo<TDBFIVMemo>(dir.file("w.dbt"));
    EXPECT_EQ(m->BlockSize(), 512u);
    std::string b;
    EXPECT_EQ(ErrorOf([&] { m->Read(b, 1, 0); }), "Wrong DBT BlockHeader Sign 0108FFFF");
    EXPECT_EQ(ErrorOf([&] { m->Read(b, 2, 0); }), "Wrong DBT BlockHeader Size 00000004");
    EXPECT_NE(ErrorOf([&] { m->Read(b, 3, 0); }).find("runs past the end of the file"), std::string::npos);
}

TEST(DBFMemoFile, ClipperBlocks) {
    bmtest::TempDir dir;
    // Written by hand: a block starting FF 00 is accepted; one without 0xFF is not.
    std::string file = std::string("\x04\0\0\0", 4) + std::string(508, '\0');
    file += std::string("\xFF\x00\x80\x00\x0B\x00\x00\x00", 8) + "abc" + std::string(501, '\0');
    file += std::string("\x00\x00\x80\x00\x0B\x00\x00\x00", 8) + "abc" + std::string(501, '\0');
    // A value longer than a block continues in the next ones.
    std::string big(700, 'z');
    file += std::string("\xFF\xFF\x80\x00", 4) + LE32(708) + big;
    file.resize((file.size() + 511) / 512 * 512, '\0');
    bmtest::WriteFile(dir.file("c.dbt"), file);
    auto m = OpenMemo<TDBFClipperMemo>(dir.file("c.dbt"));
    std::string b;
    m->Read(b, 1, 0);
    EXPECT_EQ(b, "abc");
    EXPECT_EQ(ErrorOf([&] { m->Read(b, 2, 0); }), "Invalid DBT format");
    m->Read(b, 3, 0);
    EXPECT_EQ(b, big);
    // Appending writes the Clipper block header.
    const int64_t at = m->Write("new");
    m->Read(b, at, 0);
    EXPECT_EQ(b, "new");
    m.reset();
    const std::string bytes = bmtest::ReadFile(dir.file("c.dbt"));
    EXPECT_EQ(Hex(bytes.substr(size_t(at) * 512, 8)), "FFFF80000B000000");
}

TEST(DBFMemoFile, ClipperTableWithADBaseIVMemoFile) {
    // A ".DBT" written by dBase IV (block size 1024 in its header) read and
    // appended through the Clipper kind.
    bmtest::TempDir dir;
    auto iv = NewMemo<TDBFIVMemo>(dir.file("m.dbt"));
    ASSERT_EQ(iv->Write(std::string(1500, 'q')), 1);
    iv.reset();
    auto m = OpenMemo<TDBFClipperMemo>(dir.file("m.dbt"));
    EXPECT_TRUE(static_cast<TDBFClipperMemo*>(m.get())->DBaseIVLayout());
    EXPECT_EQ(m->BlockSize(), 1024u);
    std::string b;
    m->Read(b, 1, 0);
    EXPECT_EQ(b, std::string(1500, 'q'));
    EXPECT_EQ(m->Write("tail"), 3);
    m.reset();
    auto r = OpenMemo<TDBFIVMemo>(dir.file("m.dbt"));
    r->Read(b, 3, 0);
    EXPECT_EQ(b, "tail");
}

TEST(DBFMemoFile, HiPerSixValuesHaveNoHeaderAndTheirLengthComesFromTheTable) {
    bmtest::TempDir dir;
    auto m = NewMemo<TDBFHiPerSixMemo>(dir.file("h.smt"));
    const std::string value(70, 'h');
    EXPECT_EQ(m->Write(value), 8);
    EXPECT_EQ(m->NextBlock(), 10);
    EXPECT_EQ(m->Write("x"), 10);
    std::string b;
    m->Read(b, 8, 70);
    EXPECT_EQ(b, value);
    m.reset();
    const std::string bytes = bmtest::ReadFile(dir.file("h.smt"));
    EXPECT_EQ(bytes.size(), 641u);
    EXPECT_EQ(Hex(bytes.substr(0, 8)), "0B00000040000000");
    EXPECT_EQ(bytes.substr(512, 70), value);
}

TEST(DBFMemoFile, DBaseIIIEndRules) {
    bmtest::TempDir dir;
    // Ends: the pair; a 0x1A ending one block with 0x1A starting the next; a
    // single 0x1A before zero padding; the end of the file.
    std::string file(512, '\0');
    file[0] = 6;
    file += "one\x1A\x1A";
    file.resize(1024, '\0');
    file += std::string(511, 'a') + "\x1A";
    file += std::string("\x1A", 1) + std::string(511, '\0');
    file += "single\x1A";
    file.resize(2560, '\0');
    file += "to the end";
    bmtest::WriteFile(dir.file("e.dbt"), file);
    auto m = OpenMemo<TDBFMemoFile>(dir.file("e.dbt"));
    std::string b;
    m->Read(b, 1, 0);
    EXPECT_EQ(b, "one");
    m->Read(b, 2, 0);
    EXPECT_EQ(b, std::string(511, 'a'));
    m->Read(b, 4, 0);
    EXPECT_EQ(b, "single");
    m->Read(b, 5, 0);
    EXPECT_EQ(b, "to the end");
    EXPECT_NE(ErrorOf([&] { m->Read(b, 6, 0); }).find("Memo block 6 lies beyond the end of memo file"),
              std::string::npos);
}

TEST(DBFMemoFile, DBaseIIIValueEndsAtItsFirst1A) {
    bmtest::TempDir dir;
    // Harbour and Clipper end a value with a single 0x1A; what follows it may
    // be the next value (a value that fills its blocks) or left-overs of an
    // older, longer value. A trailing NUL before the 0x1A is part of the text.
    std::string file(512, '\0');
    file[0] = 6;
    file += std::string(1023, 'h') + "\x1A";  // blocks 1-2, the next value at block 3
    file += "next value\x1A" + std::string("left-over text of a longer memo") + "\x1A\x1A";
    file.resize(2048, '\0');
    file += std::string("ends with a NUL\0\x1A", 17);  // block 4
    file.resize(2560, '\0');
    file += std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x1A\x00\x05", 16) + "\x1A\x1A";  // block 5
    file.resize(3072, '\0');
    file += "\x89PNG\r\n\x1A\n\x00\x00\x00\rIHDR";  // block 6
    file.resize(3584, '\0');
    bmtest::WriteFile(dir.file("h.dbt"), file);
    auto m = OpenMemo<TDBFMemoFile>(dir.file("h.dbt"));
    std::string b;
    m->Read(b, 1, 0);
    EXPECT_EQ(b, std::string(1023, 'h'));
    m->Read(b, 3, 0);
    EXPECT_EQ(b, "next value");
    m->Read(b, 4, 0);
    EXPECT_EQ(b, std::string("ends with a NUL\0", 16));
    // Binary content is refused, never cut at one of its own 0x1A bytes.
    for (int block : {5, 6})
        EXPECT_NE(ErrorOf([&] {
                      m->Read(b, block, 0);
                  }).find("Memo at block " + std::to_string(block) + " of " + dir.file("h.dbt") + " holds binary data"),
                  std::string::npos);
}

TEST(DBFMemoFile, DBaseIIIEveryByteAtEveryPlaceIsTextOrRefused) {
    bmtest::TempDir dir;
    // One value per byte and place: 40 bytes of text with the byte at the
    // start, in the middle of or at the edge of a sixteen-byte stretch, in a
    // stretch after the first kilobyte, or in the tail after the last whole
    // stretch. 0x01-0x08 and 0x0E-0x1F other than escape mark binary data;
    // NUL, tab, line ends, form feed, escape and every byte from 0x20 are text.
    const std::vector<size_t> places = {0, 7, 15, 16, 31, 1030, 1055, 1058};
    std::string file(512, '\0');
    file[0] = 6;
    std::vector<std::pair<int, size_t>> values;  // byte, place
    for (int c = 0; c < 256; ++c) {
        if (c == 0x1A) continue;
        for (size_t at : places) {
            std::string v(1059, 'x');
            v[at] = static_cast<char>(c);
            file += v + "\x1A\x1A";
            file.resize((file.size() + 511) / 512 * 512, '\0');
            values.push_back({c, at});
        }
    }
    bmtest::WriteFile(dir.file("b.dbt"), file);
    auto m = OpenMemo<TDBFMemoFile>(dir.file("b.dbt"));
    std::string b;
    int block = 1;
    for (const auto& [c, at] : values) {
        const bool binary = (c >= 0x01 && c <= 0x08) || (c >= 0x0E && c <= 0x1F && c != 0x1B);
        const std::string error = ErrorOf([&] { m->Read(b, block, 0); });
        if (binary) {
            EXPECT_NE(error.find("holds binary data"), std::string::npos) << "byte " << c << " at " << at;
        } else {
            EXPECT_EQ(error, "<no error>") << "byte " << c << " at " << at;
            EXPECT_EQ(b.size(), 1059u);
            EXPECT_EQ(static_cast<unsigned char>(b[at]), c) << "byte " << c << " at " << at;
        }
        block += 3;
    }
}

TEST(DBFMemoFile, ZapCutsTheFileBackToItsHeader) {
    bmtest::TempDir dir;
    struct TCase {
        const char* name;
        std::function<std::unique_ptr<TDBFMemoFile>(const std::string&)> make;
        int64_t next;
        size_t size;
    };
    const std::vector<TCase> cases = {{"a.dbt", NewMemo<TDBFMemoFile>, 1, 512},
                                      {"b.dbt", NewMemo<TDBFClipperMemo>, 1, 512},
                                      {"c.dbt", NewMemo<TDBFIVMemo>, 1, 1024},
                                      {"d.fpt", NewMemo<TDBFFoxProMemo>, 8, 512},
                                      {"e.smt", NewMemo<TDBFHiPerSixMemo>, 8, 512}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = c.make(dir.file(c.name));
        const std::string before = bmtest::ReadFile(dir.file(c.name));
        m->Write(std::string(3000, 'w'));
        m->ZapMemo();
        EXPECT_EQ(m->NextBlock(), c.next);
        m.reset();
        EXPECT_EQ(bmtest::ReadFile(dir.file(c.name)), before);
        EXPECT_EQ(before.size(), c.size);
    }
}

TEST(DBFMemoFile, OpeningShortOrMissingFiles) {
    bmtest::TempDir dir;
    bmtest::WriteFile(dir.file("s.fpt"), "abc");
    EXPECT_EQ(ErrorOf([&] { OpenMemo<TDBFFoxProMemo>(dir.file("s.fpt")); }),
              "Error opening memo file\r\n" + dir.file("s.fpt"));
    EXPECT_EQ(ErrorOf([&] { OpenMemo<TDBFIVMemo>(dir.file("s.fpt")); }),
              "Error opening memo file\r\n" + dir.file("s.fpt"));
    EXPECT_NE(ErrorOf([&] { OpenMemo<TDBFMemoFile>(dir.file("none.dbt")); }).find("none.dbt"), std::string::npos);
}

// A reader keeps the file size it last saw; values another writer appends
// later are still read whole, and a block the file no longer holds is an
// error, never an empty value.
TEST(DBFMemoFile, AReaderSeesValuesAppendedLaterAndMissingBlocks) {
    bmtest::TempDir dir;
    struct TCase {
        const char* name;
        std::function<std::unique_ptr<TDBFMemoFile>(const std::string&)> make;
        std::function<std::unique_ptr<TDBFMemoFile>(const std::string&)> reader;
    } cases[] = {
        {"t.dbt", NewMemo<TDBFMemoFile>,
         [](const std::string& f) {
             auto m = std::make_unique<TDBFMemoFile>(f, TDBFOpenMode::ReadOnly);
             m->Open();
             return m;
         }},
        {"t.fpt", NewMemo<TDBFFoxProMemo>,
         [](const std::string& f) {
             auto m = std::make_unique<TDBFFoxProMemo>(f, TDBFOpenMode::ReadOnly);
             m->Open();
             return m;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file(c.name);
        auto writer = c.make(file);
        const int64_t first = writer->Write("first value");
        auto reader = c.reader(file);
        std::string blob;
        reader->Read(blob, first, 0);
        EXPECT_EQ(blob, "first value");
        const std::string big(100000, 'b');
        const int64_t later = writer->Write(big);
        reader->Read(blob, later, 0);
        EXPECT_EQ(blob, big);
        writer->ZapMemo();
        EXPECT_THROW(reader->Read(blob, later, 0), std::runtime_error);
    }
}
