// The output of the text-file writers when it spans many buffers and goes
// through the output thread: the bytes equal Python's encoding of the same
// text in every encoding, rows the encoding cannot hold are refused with
// their row and leave the others alone, a file that cannot take its bytes
// fails the work with the write's message (never only its last buffer
// quietly), and a work that ends without AfterWork keeps what it wrote and
// leaves no thread behind.
#include "core/UClassRegistry.h"
#include "db/UOracleDateFormatParser.h"
#include "db/USqlWriter.h"
#include "engine/UOracleDBHelper.h"
#include "platform/UCodePages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <random>
#include <sys/resource.h>

namespace {

// Rows of text of every UTF-8 length, line breaks and quotes, some longer
// than a buffer; `ansi`: only characters code page 1252 holds.
std::vector<std::string> Texts(size_t count, bool ansi) {
    // wide holds UTF-8 sequences of two, three and four bytes. narrow keeps only the first three,
    // the ones the comment above says code page 1252 holds.
    const std::vector<std::string> wide = {"\xC3\xA9", "\xC3\xBC",     "\xE2\x82\xAC",
                                           "\xCE\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80"};
    const std::vector<std::string> narrow = {"\xC3\xA9", "\xC3\xBC", "\xE2\x82\xAC"};
    const auto& pieces = ansi ? narrow : wide;
    // The fixed seed makes each call with the same count and flag return the same rows, so
    // expected texts can be rebuilt from them.
    std::mt19937 random(7);
    std::vector<std::string> rows;
    for (size_t r = 0; r < count; ++r) {
        std::string s;
        // Rows where r % 997 == 5 (5, 1002, 1999, ...) aim for 300000 bytes, and row 1234 for
        // 1500000 when count exceeds 1234. The other rows aim for under 120 bytes. These are lower
        // bounds: the last piece may overshoot by up to three bytes, and a target of 0 gives an
        // empty row.
        const size_t n = r % 997 == 5 ? 300000 : r == 1234 ? 1500000 : random() % 120;
        while (s.size() < n) {
            // One draw in eight adds a wide character, one a CRLF, one a quoted q, and five an
            // ASCII letter.
            switch (random() % 8) {
                case 0: s += pieces[random() % pieces.size()]; break;
                case 1: s += "\r\n"; break;
                case 2: s += "\"q\""; break;
                default: s += static_cast<char>('a' + random() % 26);
            }
        }
        rows.push_back(std::move(s));
    }
    return rows;
}

// The expected text of a written field: wrapped in quotes, with inner quotes doubled, ending in
// CRLF. For example a"b becomes "a""b" followed by CRLF.
std::string Quoted(const std::string& v) {
    std::string s = "\"";
    for (char c : v) s += c == '"' ? std::string("\"\"") : std::string(1, c);
    return s + "\"\r\n";
}

// The UTF-8 text in `codec`, as Python encodes it.
std::string PythonEncoded(const std::string& utf8, const std::string& codec, const bmtest::TempDir& dir) {
    // An empty codec means UTF-8, which is returned unchanged without running Python.
    if (codec.empty()) return utf8;
    // The text goes through a file, so its line breaks and quotes need no shell escaping.
    const std::string file = dir.file("expected.utf8");
    bmtest::WriteFile(file, utf8);
    return bmtest::CommandOutput("/usr/bin/python3 -c \"import sys; sys.stdout.buffer.write(open(sys.argv[1],"
                                 "'rb').read().decode('utf-8').encode(sys.argv[2]))\" " +
                                 file + " " + codec);
}

struct TEncodingCase {
    // Encoding is the name given to the writer, Codec is the Python codec for the expected bytes
    // (empty for UTF-8), and Bom is the bytes expected before the text.
    std::string Encoding, Codec, Bom;
};

std::vector<TEncodingCase> EncodingCases() {
    std::vector<TEncodingCase> cases = {{"UTF-8", "", ""},
                                        {"UTF-8 + BOM", "", "\xEF\xBB\xBF"},
                                        {"Unicode", "utf-16-le", "\xFF\xFE"},
                                        {"Unicode Big Endian", "utf-16-be", "\xFE\xFF"},
                                        {"", "utf-16-le", ""}};
    // ANSI is tested only where the system code page is 1252, because the expected bytes come from
    // cp1252.
    if (SystemAnsiCodePage() == 1252) cases.push_back({"ANSI", "cp1252", ""});
    return cases;
}

void StartTxt(TTxtWriter& w, const std::string& file, const std::string& encoding) {
    // Encoding, file and field names are set before BeforeWork. Line breaks are kept so the CRLFs
    // inside values reach the file, as Quoted expects.
    w.SetEncoding(encoding);
    w.SetFileName(file);
    w.SetFieldNames({"A"});
    w.RemoveLineBreaks = false;
    w.BeforeWork();
}

void WriteTxt(TTxtWriter& w, const std::string& value) {
    w.StartRecord();
    w.SetValue(0, value);
    w.Write();
}

// Lowers the largest file this process may write for its lifetime; a write
// past it fails with EFBIG instead of raising SIGXFSZ.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        // The old limits are saved for the destructor. SIGXFSZ is ignored before the soft limit is
        // lowered, so an oversized write returns an error instead of killing the process.
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = FOld;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~TFileSizeLimit() {
        // Restores the limit before the old handler, so no oversized write can land while the
        // signal is still ignored.
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};

}  // namespace

// Every case with the output thread and without it (buffers written by the
// caller as they are handed over).
class FileOutput : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // Saves the process-wide flag and sets it from the parameter. TearDown puts it back so
        // other tests see the earlier value.
        FWas = TFlatFileWriter::OutputThread;
        TFlatFileWriter::OutputThread = GetParam();
    }
    void TearDown() override { TFlatFileWriter::OutputThread = FWas; }

private:
    bool FWas = false;
};

INSTANTIATE_TEST_SUITE_P(Thread, FileOutput, ::testing::Bool());

TEST_P(FileOutput, ManyBuffersHoldPythonsBytesInEveryEncoding) {
    bmtest::TempDir dir;
    for (const TEncodingCase& c : EncodingCases()) {
        SCOPED_TRACE(c.Encoding);
        // The ANSI case uses narrow texts, so every row can be encoded.
        const std::vector<std::string> rows = Texts(6000, c.Encoding == "ANSI");
        std::string text;
        TTxtWriter w;
        StartTxt(w, dir.file("many.txt"), c.Encoding);
        bool threaded = false;
        for (const std::string& v : rows) {
            WriteTxt(w, v);
            text += Quoted(v);
            // The thread may start only after several buffers, so the check runs after every
            // write.
            threaded = threaded || w.HasOutputThread();
        }
        EXPECT_EQ(threaded, GetParam());
        w.AfterWork();
        EXPECT_FALSE(w.HasOutputThread());
        EXPECT_EQ(w.CommittedRows(), static_cast<int64_t>(rows.size()));
        const std::string bytes = bmtest::ReadFile(dir.file("many.txt"));
        const std::string expected = c.Bom + PythonEncoded(text, c.Codec, dir);
        // The sizes are compared first for a short failure message, and EXPECT_TRUE keeps
        // megabytes of bytes out of the output.
        ASSERT_EQ(bytes.size(), expected.size());
        EXPECT_TRUE(bytes == expected);

        // A file of one buffer is written without a thread, to the same bytes.
        TTxtWriter small;
        StartTxt(small, dir.file("small.txt"), c.Encoding);
        std::string smallText;
        // Rows 0 to 4 are all short; row 5 is the first 300000-byte row.
        for (size_t r = 0; r < 5; ++r) {
            WriteTxt(small, rows[r]);
            smallText += Quoted(rows[r]);
        }
        EXPECT_FALSE(small.HasOutputThread());
        small.AfterWork();
        EXPECT_EQ(small.CommittedRows(), 5);
        EXPECT_EQ(bmtest::ReadFile(dir.file("small.txt")), c.Bom + PythonEncoded(smallText, c.Codec, dir));
    }
}

TEST_P(FileOutput, SqlRowsWrittenInPlaceEqualTheUtf8FileInEveryEncoding) {
    RegisterClassType<TOracleDBHelper>("UOracleDBHelper");
    RegisterClassType<TOracleDateFormatParser>("UOracleDateFormatParser");
    bmtest::TempDir dir;
    const std::vector<std::string> notes = Texts(4000, SystemAnsiCodePage() == 1252);
    auto write = [&](const std::string& encoding, const std::string& file) {
        TDBTableStruct dest;
        dest.SetDBType("Oracle");
        dest.SchemaName = "APP";
        dest.TableName = "T";
        dest.FieldNames = {"ID", "NOTES"};
        dest.FieldTypes = {{"ID", TFieldType::ftInteger}, {"NOTES", TFieldType::ftString}};
        dest.LoadType = "Replace";
        TSqlWriter w;
        // The number parser is given "." as its decimal separator.
        w.SqlCreator->NumberParser = std::make_unique<TNumberFormatParser>(".");
        w.SetEncoding(encoding);
        w.SetFileName(file);
        w.SetTableStruct(&dest);
        w.BeforeWork();
        for (size_t r = 0; r < notes.size(); ++r) {
            w.StartRecord();
            w.SetValue(0, std::to_string(r));
            w.SetValue(1, notes[r]);
            w.Write();
        }
        w.AfterWork();
        EXPECT_EQ(w.CommittedRows(), static_cast<int64_t>(notes.size()));
        return bmtest::ReadFile(file);
    };
    const std::string utf8 = write("UTF-8", dir.file("u8.sql"));
    // rfind with position 0 tests for a prefix. The Replace load type starts the file with a
    // delete on the qualified table.
    ASSERT_EQ(utf8.rfind("delete from \"APP\".\"T\";\r\ninsert into", 0), 0u);
    // A CRLF inside a note is written as a chr(13)||chr(10) concatenation within the string
    // literal.
    EXPECT_NE(utf8.find("'||chr(13)||chr(10)||'"), std::string::npos);
    for (const TEncodingCase& c : EncodingCases()) {
        if (c.Encoding == "ANSI" && SystemAnsiCodePage() != 1252) continue;
        SCOPED_TRACE(c.Encoding);
        const std::string bytes = write(c.Encoding, dir.file("e.sql"));
        // Every encoding must equal the UTF-8 file re-encoded, so the generated SQL does not
        // depend on the encoding.
        const std::string expected = c.Bom + PythonEncoded(utf8, c.Codec, dir);
        ASSERT_EQ(bytes.size(), expected.size());
        EXPECT_TRUE(bytes == expected);
    }
}

TEST_P(FileOutput, RowsTheEncodingCannotHoldAreRefusedWithTheirRowOnly) {
    bmtest::TempDir dir;
    struct Case {
        std::string Encoding, Codec, Odd, Message;  // Message "": the odd text is written
    };
    // UTF-16 output refuses an invalid byte, a cut sequence and an encoded surrogate, but accepts
    // noncharacters. UTF-8 output passes an invalid byte through unchanged.
    std::vector<Case> cases = {
        {"Unicode", "utf-16-le", "bad \xFF byte", "Invalid UTF-8 text"},
        {"Unicode Big Endian", "utf-16-be", "cut \xE4\xB8", "Invalid UTF-8 text"},
        {"Unicode", "utf-16-le", "surrogate \xED\xA0\x80", "Invalid UTF-8 text"},
        {"Unicode", "utf-16-le", "noncharacters \xEF\xBF\xBF \xEF\xB7\x90", ""},
        {"UTF-8", "", "bad \xFF byte", ""},
    };
    if (SystemAnsiCodePage() == 1252)
        cases.push_back(
            {"ANSI", "cp1252", "omega \xCE\xA9", "Character U+03A9 cannot be represented in code page CP1252"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Encoding + " " + c.Odd);
        const std::vector<std::string> rows = Texts(3000, true);
        TTxtWriter w;
        StartTxt(w, dir.file("odd.txt"), c.Encoding);
        std::string text;
        int refused = 0;
        for (size_t r = 0; r < rows.size(); ++r) {
            // Rows 7, 507, ... 2507 get the odd text: six rows out of 3000, hence six refusals.
            const bool odd = r % 500 == 7;
            const std::string v = odd ? rows[r] + c.Odd : rows[r];
            // ErrorOf gives "<no error>" when nothing is thrown.
            const std::string error = bmtest::ErrorOf([&] { WriteTxt(w, v); });
            if (odd && !c.Message.empty()) {
                EXPECT_EQ(error, c.Message);
                ++refused;
            } else {
                EXPECT_EQ(error, "<no error>");
                text += Quoted(v);
            }
        }
        EXPECT_EQ(refused, c.Message.empty() ? 0 : 6);
        w.AfterWork();
        EXPECT_EQ(w.CommittedRows(), static_cast<int64_t>(rows.size()) - refused);
        const std::string bytes = bmtest::ReadFile(dir.file("odd.txt"));
        if (c.Codec.empty()) {
            EXPECT_TRUE(bytes == text);
            continue;
        }
        // The byte-order mark depends on the encoding: FF FE for Unicode, none for ANSI, FE FF for
        // big endian.
        const std::string expected = (c.Encoding == "Unicode" ? "\xFF\xFE"
                                      : c.Encoding == "ANSI"  ? ""
                                                              : "\xFE\xFF") +
                                     PythonEncoded(text, c.Codec, dir);
        ASSERT_EQ(bytes.size(), expected.size());
        EXPECT_TRUE(bytes == expected);
    }
}

TEST_P(FileOutput, AFileThatCannotTakeItsBytesFailsTheWorkWithTheWriteMessage) {
    bmtest::TempDir dir;
    struct Case {
        std::string Encoding;
        size_t Rows;  // 40: one buffer, written at AfterWork; 6000: many, through the thread
    } cases[] = {{"UTF-8", 40}, {"UTF-8", 6000}, {"Unicode", 40}, {"Unicode", 6000}, {"ANSI", 6000}};
    for (const Case& c : cases) {
        if (c.Encoding == "ANSI" && SystemAnsiCodePage() != 1252) continue;
        SCOPED_TRACE(c.Encoding + " " + std::to_string(c.Rows));
        std::vector<std::string> rows = Texts(c.Rows, true);
        // Row 5 would be a 300000-byte row, so it is shortened to keep the 40 rows inside one
        // buffer.
        if (c.Rows == 40) rows[5] = "short";
        // 1000 bytes for the one-buffer cases and 900000 for the 6000-row cases, whose texts are
        // far larger (row 1234 alone is 1500000 bytes).
        const rlim_t limit = c.Rows == 40 ? 1000 : 900000;
        const std::string file = dir.file("full.txt");
        // The expected message is the file path in double quotes, a period, then the system text
        // for EFBIG.
        const std::string message = "Cannot write file \"" + file + "\". " + std::strerror(EFBIG);
        // Scoped to this iteration, so the destructor restores the limit before the next case.
        TFileSizeLimit fsize(limit);
        TTxtWriter w;
        StartTxt(w, file, c.Encoding);
        std::string during;
        size_t taken = 0;
        for (const std::string& v : rows) {
            try {
                WriteTxt(w, v);
                // Counts the rows whose hand-over did not throw.
                ++taken;
            } catch (const EWriteTransactionLost& e) {
                // Every later hand-over says the same.
                if (during.empty()) during = e.what();
                else EXPECT_EQ(e.what(), during);
            }
        }
        std::string atEnd;
        try {
            w.AfterWork();
        } catch (const EWriteTransactionLost& e) {
            atEnd = e.what();
        }
        EXPECT_EQ(atEnd, message);
        // With one buffer nothing is written before AfterWork, so no error can arise during the
        // writes.
        EXPECT_EQ(during, c.Rows == 40 ? "" : message);
        EXPECT_FALSE(w.HasOutputThread());
        EXPECT_FALSE(w.IsOpen());
        // The rows counted as written are in the file, in order.
        const std::string bytes = bmtest::ReadFile(file);
        EXPECT_LE(bytes.size(), limit);
        const int64_t committed = w.CommittedRows();
        // The rows of the buffer that failed are not counted as committed, so fewer rows are
        // committed than were handed over.
        EXPECT_LT(committed, static_cast<int64_t>(taken));
        // Only the Unicode case expects a byte-order mark here.
        std::string text = c.Encoding == "Unicode" ? "\xFF\xFE" : "";
        std::string utf8;
        for (int64_t r = 0; r < committed; ++r) utf8 += Quoted(rows[static_cast<size_t>(r)]);
        text += PythonEncoded(utf8, c.Encoding == "Unicode" ? "utf-16-le" : c.Encoding == "ANSI" ? "cp1252" : "", dir);
        ASSERT_GE(bytes.size(), text.size());
        // The file must begin with exactly the committed rows. Any bytes after them, up to the
        // limit, are not checked.
        EXPECT_TRUE(bytes.compare(0, text.size(), text) == 0);
        if (c.Rows > 40) {
            // With many buffers, at least one buffer reaches the file before the limit is hit.
            EXPECT_GT(committed, 0);
        }
    }
}

TEST_P(FileOutput, AWorkEndedWithoutAfterWorkKeepsWhatItWroteAndNoThread) {
    bmtest::TempDir dir;
    const std::vector<std::string> rows = Texts(6000, false);
    // The expected file holds the byte-order mark, then every row in UTF-16 little-endian.
    std::string text = "\xFF\xFE";
    std::string utf8;
    for (const std::string& v : rows) utf8 += Quoted(v);
    text += PythonEncoded(utf8, "utf-16-le", dir);
    // The first pass ends with StopWork and then AfterWork. The second lets the destructor end the
    // work with neither call.
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "StopWork" : "destroyed");
        {
            TTxtWriter w;
            StartTxt(w, dir.file("cut.txt"), "Unicode");
            for (const std::string& v : rows) WriteTxt(w, v);
            EXPECT_EQ(w.HasOutputThread(), GetParam());
            if (stop) {
                w.StopWork();
                EXPECT_FALSE(w.HasOutputThread());
                EXPECT_FALSE(w.IsOpen());
                EXPECT_EQ(w.CommittedRows(), static_cast<int64_t>(rows.size()));
                // After StopWork, a further write throws a not-open error that names the file.
                EXPECT_EQ(bmtest::ErrorOf([&] { WriteTxt(w, "late"); }), "The file \"" + w.FileName + "\" is not open");
                w.AfterWork();
            }
        }
        // Either way the file holds every row.
        const std::string bytes = bmtest::ReadFile(dir.file("cut.txt"));
        ASSERT_EQ(bytes.size(), text.size());
        EXPECT_TRUE(bytes == text);
    }
}
