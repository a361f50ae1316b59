// Text conversion between Windows code pages and UTF-8, built on iconv.
// A converter is bound to one code page for its whole life. Single-byte code
// pages decode through a 256-entry table built once (bytes that the code page
// leaves undefined decode to the code point of the same number, as Windows
// does); multi-byte code pages go through iconv, where an invalid byte
// sequence decodes to U+FFFD. Encoding never substitutes: a character without
// a representation in the code page raises an error.
// A converter is used by one thread at a time.
#pragma once

#include "platform/UHandle.h"

#include <iconv.h>

#include <cstdint>

#include <string>
#include <string_view>
#include <vector>

// The iconv name of a Windows code page ("CP1252", "CP932", ...), or "" when unknown.
std::string IconvNameOfCodePage(int codePage);
// The code page that stands for the system's ANSI code page: the one the
// user's locale (LC_ALL, LC_CTYPE or LANG, the first that is set) names when
// its character set is an 8-bit code page ("ru_RU.CP1251"), else 1252.
int SystemAnsiCodePage();
// The code page a locale name's character set stands for; 0 when none.
int LocaleCodePage(const char* locale);
// The code page of DBF tables that declare none: the one configured with
// SetDefaultTableCodePage (0 or an unknown number: none), else
// SystemAnsiCodePage().
void SetDefaultTableCodePage(int codePage);
int DefaultTableCodePage();

class TCodePageConverter {
public:
    // Raises "Code page %d is not supported" when iconv does not know it.
    explicit TCodePageConverter(int codePage);
    // Converts between UTF-8 and the iconv encoding `encodingName` (any name iconv knows).
    explicit TCodePageConverter(const std::string& encodingName);
    ~TCodePageConverter();
    TCodePageConverter(const TCodePageConverter&) = delete;
    TCodePageConverter& operator=(const TCodePageConverter&) = delete;

    int CodePage() const { return FCodePage; }
    const std::string& EncodingName() const { return FName; }
    bool SingleByte() const { return FSingleByte; }

    // Appends the UTF-8 form of `n` bytes in the code page to `out`.
    void AppendUtf8(const char* p, size_t n, std::string& out) const;
    std::string ToUtf8(std::string_view bytes) const {
        std::string s;
        AppendUtf8(bytes.data(), bytes.size(), s);
        return s;
    }
    // The bytes of a UTF-8 text in the code page. Raises "Invalid UTF-8 text"
    // or "Character U+%04X cannot be represented in code page %s".
    std::string FromUtf8(std::string_view text) const;
    // The same, appended to `out`.
    void FromUtf8(std::string_view text, std::string& out) const;

private:
    void Init();
    // Multi-byte code pages: a UTF-8 text through iconv in one call; raises
    // at the first character that is invalid or has no form in the code page.
    void AppendFromUtf8(std::string_view text, std::string& out) const;
    // UTF-16: valid UTF-8 encoded by hand; false (out as it was) at anything
    // else, which then goes through iconv for its result or its error.
    bool AppendUtf16(std::string_view text, std::string& out) const;

    int FCodePage = 0;
    std::string FName;
    bool FSingleByte = false;
    bool FAsciiCompatible = false;  // every byte below 0x80 is that ASCII character
    int FUtf16 = 0;                 // UTF-16LE: 1, UTF-16BE: 2 (encoded by hand), else 0
    TIconvHandle FToUtf8;
    TIconvHandle FFromUtf8;
    std::vector<std::string> FDecode;                // single-byte: UTF-8 of each byte
    uint32_t FDecodeBytes[256] = {};                 // single-byte: FDecode in four bytes each
    uint8_t FDecodeSize[256] = {};                   // single-byte: the length of each
    std::vector<std::pair<char32_t, char>> FEncode;  // single-byte: sorted code point -> byte
};

// UTF-8 helpers shared by the converters and their callers.
void AppendUtf8CodePoint(char32_t cp, std::string& out);
// Decodes one code point at `i` and advances it; false on an invalid sequence.
bool NextUtf8CodePoint(std::string_view s, size_t& i, char32_t& cp);
