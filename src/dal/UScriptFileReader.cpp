/*
 * Feeds the splitter 256 KiB pieces of the file only while it has no complete statement, so
 * reading runs no further ahead than needed. Decode drops a byte-order mark from the first piece
 * and turns UTF-16 into UTF-8, holding back bytes of a character split across pieces. Text without
 * a UTF-16 mark is judged per statement: valid UTF-8 stays, and anything else is converted from
 * the system code page.
 */
#include "dal/UScriptFileReader.h"

#include "platform/UCodePages.h"

#include <stdexcept>

namespace {

constexpr size_t kChunk = 256 * 1024;

bool IsUtf8(const std::string& s) {
    size_t i = 0;
    char32_t cp = 0;
    // The text counts as UTF-8 when decoding reaches its end.
    while (i < s.size() && NextUtf8CodePoint(s, i, cp)) {
    }
    return i >= s.size();
}

}  // namespace

TScriptFileReader::TScriptFileReader(const std::string& fileName, size_t maxStatementBytes)
    : FFileName(fileName), FIn(fileName, std::ios::binary), FSplitter(maxStatementBytes) {
    if (!FIn) throw std::runtime_error("Cannot open file \"" + fileName + "\"");
}

TScriptFileReader::~TScriptFileReader() = default;

std::string TScriptFileReader::Decode(std::string bytes, bool last) {
    // Only the first piece is checked for a mark; after a UTF-8 mark, or with none, the bytes pass
    // through unchanged.
    if (!FStarted) {
        FStarted = true;
        auto startsWith = [&](const char* bom, size_t n) {
            return bytes.size() >= n && bytes.compare(0, n, bom, n) == 0;
        };
        if (startsWith("\xEF\xBB\xBF", 3)) {
            bytes.erase(0, 3);
        } else if (startsWith("\xFF\xFE", 2)) {
            FUtf16 = std::make_unique<TCodePageConverter>(std::string("UTF-16LE"));
            bytes.erase(0, 2);
        } else if (startsWith("\xFE\xFF", 2)) {
            FUtf16 = std::make_unique<TCodePageConverter>(std::string("UTF-16BE"));
            bytes.erase(0, 2);
        }
    }
    if (!FUtf16) return bytes;
    bytes.insert(0, FPending);
    FPending.clear();
    if (!last) {
        // Hold back an odd byte and a leading surrogate whose partner is in
        // the next piece.
        size_t keep = bytes.size() % 2;
        // In UTF-16LE a unit's high byte is its second byte. If the last whole unit's high byte is
        // 0xD8..0xDB, it is a leading surrogate and waits in FPending with any odd byte.
        if (bytes.size() - keep >= 2) {
            const size_t u = bytes.size() - keep - 2;
            const bool le = FUtf16->EncodingName() == "UTF-16LE";
            const unsigned hi = static_cast<unsigned char>(bytes[u + (le ? 1 : 0)]);
            if (hi >= 0xD8 && hi <= 0xDB) keep += 2;
        }
        FPending = bytes.substr(bytes.size() - keep);
        bytes.resize(bytes.size() - keep);
    }
    return FUtf16->ToUtf8(bytes);
}

bool TScriptFileReader::ReadChunk() {
    if (FFinished) return false;
    std::string bytes(kChunk, '\0');
    FIn.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(size_t(FIn.gcount()));
    if (FIn.bad()) throw std::runtime_error("Cannot read file \"" + FFileName + "\"");
    // A short read sets eof, so the piece that reaches the end is the last one; an empty read
    // counts too. Finish lets the splitter release the final statement.
    const bool last = bytes.empty() || FIn.eof();
    const std::string text = Decode(std::move(bytes), last);
    FSplitter.Feed(text);
    if (last) {
        FFinished = true;
        FSplitter.Finish();
    }
    return true;
}

bool TScriptFileReader::Next(TScriptStatement& statement) {
    while (!FSplitter.Next(statement))
        if (!ReadChunk()) return false;
    // Text after a UTF-16 mark is already UTF-8; otherwise each statement is judged alone, so one
    // file may mix UTF-8 and ANSI statements.
    if (!FUtf16 && !IsUtf8(statement.Text))
        statement.Text = TCodePageConverter(SystemAnsiCodePage()).ToUtf8(statement.Text);
    return true;
}
