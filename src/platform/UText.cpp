/*
 * Case conversion and trimming on byte strings. The ASCII helpers go byte by byte through the C
 * ctype functions, while UnicodeUpperText decodes UTF-8 code points and upper-cases each one
 * through a separately created "C.UTF-8" locale.
 */
#include "platform/UText.h"

#include "platform/UCodePages.h"

#include <cctype>
#include <clocale>
#include <cwctype>
#include <locale.h>

std::string LowerText(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

std::string UpperText(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = char(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

std::string UnicodeUpperText(std::string_view s) {
    // The C library's Unicode case table, independent of the process locale.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    std::string r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t start = i;
        char32_t cp;
        // When no code point can be read here, the byte at i is copied unchanged and the scan
        // moves on by one byte.
        if (!NextUtf8CodePoint(s, i, cp)) {
            r += s[i++];
            continue;
        }
        if (cp < 0x80) {
            r += char(std::toupper(static_cast<int>(cp)));
        } else if (utf8) {
            const wint_t up = towupper_l(static_cast<wint_t>(cp), utf8);
            // A mapping outside 1..0x10FFFF keeps the original code point.
            AppendUtf8CodePoint(up > 0 && up <= 0x10FFFF ? char32_t(up) : cp, r);
        } else {
            // Without the locale, the original bytes of the sequence are copied.
            r.append(s.substr(start, i - start));
        }
    }
    return r;
}

std::string TrimText(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

bool SameText(std::string_view a, std::string_view b) {
    // Texts of different length never match, since letters are compared byte for byte.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
