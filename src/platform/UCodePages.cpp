/*
 * Converts text between code pages and UTF-8 through iconv, and picks a default code page from the
 * locale environment. A converter's constructor opens both iconv directions, then feeds each of
 * the 256 bytes through iconv on its own to tell single-byte encodings apart. For those it builds
 * a decode table and a sorted code-point-to-byte table, so later calls never touch iconv. Other
 * encodings go through iconv on every call, except that UTF-16LE/BE is encoded by hand and handed
 * back to iconv when that path declines. The default table code page lives in one file-level
 * global.
 */
#include "platform/UCodePages.h"

#include <cctype>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Only the numbers listed map to a name, as "CP" plus the number (1251 gives "CP1251"). Every
// other number gives "", which callers treat as unsupported.
std::string IconvNameOfCodePage(int codePage) {
    switch (codePage) {
        case 437:
        case 737:
        case 850:
        case 852:
        case 857:
        case 860:
        case 861:
        case 862:
        case 863:
        case 864:
        case 865:
        case 866:
        case 869:
        case 874:
        case 932:
        case 936:
        case 949:
        case 950:
        case 1250:
        case 1251:
        case 1252:
        case 1253:
        case 1254:
        case 1255:
        case 1256:
        case 1257:
        case 1258: return "CP" + std::to_string(codePage);
        case 28591: return "ISO-8859-1";
        case 65001: return "UTF-8";
        default: return "";
    }
}

namespace {
// 0 means nothing is configured, so DefaultTableCodePage asks the environment on every call.
int gDefaultTableCodePage = 0;

// The Windows code page an 8-bit locale character set stands for ("CP1251",
// "windows-1250", "ISO-8859-1", "IBM866", "KOI8-R" is not one); 0 otherwise.
int CodePageOfCharset(std::string charset) {
    // Upper-casing lets the prefix and ISO checks below match names in any case.
    for (char& c : charset) c = char(std::toupper(static_cast<unsigned char>(c)));
    std::string digits;
    // A starts-with test: "WINDOWS-1250" leaves digits "1250" and "IBM866" leaves "866". A name
    // with none of these prefixes, such as "KOI8-R" or "UTF-8", leaves digits empty.
    for (const char* prefix : {"WINDOWS-", "CP", "IBM"})
        if (charset.rfind(prefix, 0) == 0) digits = charset.substr(std::char_traits<char>::length(prefix));
    if (charset == "ISO-8859-1" || charset == "ISO8859-1" || charset == "ISO88591") return 28591;
    // Refuses "CP" with nothing after it, and suffixes with letters in them.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    const int cp = std::atoi(digits.c_str());
    // Double-byte code pages are no 8-bit code pages.
    if (cp == 932 || cp == 936 || cp == 949 || cp == 950 || IconvNameOfCodePage(cp).empty()) return 0;
    return cp;
}
}  // namespace

// "ru_RU.CP1251@euro" is cut at '@', and the text after the dot, "CP1251", gives 1251. Names
// without a dot, such as "C", give 0.
int LocaleCodePage(const char* locale) {
    if (!locale) return 0;
    std::string l = locale;
    const size_t at = l.find('@');
    if (at != std::string::npos) l.resize(at);
    const size_t dot = l.find('.');
    return dot == std::string::npos ? 0 : CodePageOfCharset(l.substr(dot + 1));
}

// Only the first non-empty variable counts. If LC_ALL is "en_US.UTF-8", the result is 1252 and
// LANG is never read.
int SystemAnsiCodePage() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) {
            const int cp = LocaleCodePage(v);
            return cp ? cp : 1252;
        }
    }
    return 1252;
}

void SetDefaultTableCodePage(int codePage) {
    // Zero, negative or unlisted numbers store 0, so DefaultTableCodePage falls back to
    // SystemAnsiCodePage.
    gDefaultTableCodePage = codePage > 0 && !IconvNameOfCodePage(codePage).empty() ? codePage : 0;
}

int DefaultTableCodePage() { return gDefaultTableCodePage ? gDefaultTableCodePage : SystemAnsiCodePage(); }

// The encoded length is chosen from the code point's size. For example, U+00E9 gives
// 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8CodePoint(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Requires i < s.size(), since s[i] is read at once. On failure, i is left where it was.
bool NextUtf8CodePoint(std::string_view s, size_t& i, char32_t& cp) {
    const unsigned char c = s[i];
    int n;
    // The lead byte sets how many continuation bytes follow. Stray continuation bytes (0x80-0xBF)
    // and bytes 0xF8-0xFF fall to the final else.
    if (c < 0x80) {
        cp = c;
        n = 0;
    } else if ((c & 0xE0) == 0xC0) {
        cp = c & 0x1F;
        n = 1;
    } else if ((c & 0xF0) == 0xE0) {
        cp = c & 0x0F;
        n = 2;
    } else if ((c & 0xF8) == 0xF0) {
        cp = c & 0x07;
        n = 3;
    } else return false;
    // The last continuation byte is at i + n, so it must be below s.size().
    if (n > 0 && i + n >= s.size()) return false;
    for (int k = 1; k <= n; ++k) {
        const unsigned char d = s[i + k];
        if ((d & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (d & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0 with n = 1), values above U+10FFFF and
    // surrogates.
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    i += n + 1;
    return true;
}

// Only this constructor sets FCodePage. The name-based one leaves it 0, and Init's error message
// then names FName.
TCodePageConverter::TCodePageConverter(int codePage) : FCodePage(codePage), FName(IconvNameOfCodePage(codePage)) {
    if (FName.empty()) throw std::runtime_error("Code page " + std::to_string(codePage) + " is not supported");
    Init();
}

TCodePageConverter::TCodePageConverter(const std::string& encodingName) : FName(encodingName) { Init(); }

TCodePageConverter::~TCodePageConverter() = default;

void TCodePageConverter::Init() {
    FToUtf8.reset(iconv_open("UTF-8", FName.c_str()));
    FFromUtf8.reset(iconv_open(FName.c_str(), "UTF-8"));
    // Both directions must open, or the encoding is refused.
    if (!FToUtf8 || !FFromUtf8)
        throw std::runtime_error("Code page " + (FCodePage ? std::to_string(FCodePage) : FName) + " is not supported");
    // A code page is single-byte when every byte converts on its own (or is undefined).
    bool single = true;
    std::vector<std::string> table(256);
    for (int b = 0; b < 256 && single; ++b) {
        char in = char(b);
        char out[8];
        char* pin = &in;
        size_t inLeft = 1;
        char* pout = out;
        size_t outLeft = sizeof out;
        // Resetting the conversion state before each probe keeps one byte's result from depending
        // on the byte before it.
        iconv(FToUtf8.get(), nullptr, nullptr, nullptr, nullptr);
        const size_t r = iconv(FToUtf8.get(), &pin, &inLeft, &pout, &outLeft);
        // EINVAL means the byte only begins a longer sequence. The encoding is then not
        // single-byte, and the probe loop stops.
        if (r == (size_t)-1 && errno == EINVAL) {
            single = false;  // a lead byte of a multi-byte sequence
        } else if (r == (size_t)-1) {
            // Any other failure (a byte the encoding leaves undefined) decodes to the code point
            // of the same number. In CP1252, 0x81 becomes U+0081, that is C2 81.
            AppendUtf8CodePoint(char32_t(b), table[b]);
        } else {
            table[b].assign(out, pout - out);
        }
    }
    // ASCII bytes may be copied as they are only where each stands for itself
    // (not in UTF-16 and the like).
    FAsciiCompatible = true;
    // Each byte below 0x80 must convert alone to exactly itself. In UTF-16 a lone byte is
    // incomplete, so the flag ends false there.
    for (int b = 0; b < 0x80 && FAsciiCompatible; ++b) {
        char in = char(b);
        char out[8];
        char* pin = &in;
        size_t inLeft = 1;
        char* pout = out;
        size_t outLeft = sizeof out;
        iconv(FToUtf8.get(), nullptr, nullptr, nullptr, nullptr);
        FAsciiCompatible =
            iconv(FToUtf8.get(), &pin, &inLeft, &pout, &outLeft) != (size_t)-1 && pout - out == 1 && out[0] == in;
    }
    {
        std::string upper = FName;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Only these exact names (in any case) take the hand-written UTF-16 path. "UTF-16" without
        // a byte order stays 0.
        FUtf16 = upper == "UTF-16LE" ? 1 : upper == "UTF-16BE" ? 2 : 0;
    }
    // UTF-8 is excluded by name, whatever the probe found.
    FSingleByte = single && FName != "UTF-8";
    if (!FSingleByte) return;
    FDecode = std::move(table);
    for (int b = 0; b < 256; ++b) {
        const std::string& u = FDecode[b];
        // Each decoded entry must fit the four bytes of its FDecodeBytes slot.
        if (u.size() > sizeof FDecodeBytes[b]) throw std::runtime_error("Code page " + FName + " is not supported");
        char bytes[4] = {};
        std::memcpy(bytes, u.data(), u.size());
        // Shorter entries are padded with zero bytes. AppendUtf8 copies all four but advances only
        // by FDecodeSize.
        std::memcpy(&FDecodeBytes[b], bytes, 4);
        FDecodeSize[b] = static_cast<uint8_t>(u.size());
    }
    for (int b = 0; b < 256; ++b) {
        size_t i = 0;
        char32_t cp;
        // Bytes are visited in ascending order, so when two bytes decode to the same code point,
        // the lower byte comes first.
        if (NextUtf8CodePoint(FDecode[b], i, cp)) FEncode.emplace_back(cp, char(b));
    }
    // The stable sort keeps that lower-byte-first order, so the lower_bound in FromUtf8 finds the
    // lower byte.
    std::stable_sort(FEncode.begin(), FEncode.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

void TCodePageConverter::AppendUtf8(const char* p, size_t n, std::string& out) const {
    if (FSingleByte) {
        // Every byte by its table entry: four bytes stored, Size of them
        // kept; no branch per byte. Through a small buffer, in pieces.
        char buf[4096];
        size_t i = 0;
        while (i < n) {
            // Each chunk holds at most (4096 - 4) / 4 = 1023 input bytes. The last four-byte store
            // then ends at offset 4 * 1022 + 4 = 4092, inside buf.
            const size_t end = std::min(n, i + (sizeof buf - 4) / 4);
            size_t k = 0;
            for (; i < end; ++i) {
                const unsigned char c = static_cast<unsigned char>(p[i]);
                // In CP1251, 0xC0 (U+0410) stores D0 90 00 00 and k grows by 2. The next store
                // overwrites the two padding bytes.
                std::memcpy(buf + k, &FDecodeBytes[c], 4);
                k += FDecodeSize[c];
            }
            out.append(buf, k);
        }
        return;
    }
    size_t i = 0;
    // ASCII runs are copied directly; the rest goes through iconv.
    char buf[1024];
    while (i < n) {
        size_t j = i;
        while (FAsciiCompatible && j < n && (unsigned char)p[j] < 0x80) ++j;
        out.append(p + i, j - i);
        i = j;
        if (i >= n) break;
        char* pin = const_cast<char*>(p + i);
        // From the first non-ASCII byte on, the whole rest of the input goes to iconv, and i = n
        // below ends the outer loop.
        size_t inLeft = n - i;
        iconv(FToUtf8.get(), nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            char* pout = buf;
            size_t outLeft = sizeof buf;
            const size_t r = iconv(FToUtf8.get(), &pin, &inLeft, &pout, &outLeft);
            out.append(buf, pout - buf);
            if (r != (size_t)-1) break;
            // E2BIG only means buf filled. Its contents were appended above, so the call is
            // repeated with an empty buffer.
            if (errno == E2BIG) continue;
            // Invalid or incomplete sequence: one replacement character per bad byte.
            AppendUtf8CodePoint(0xFFFD, out);
            // EILSEQ and EINVAL (a lead byte cut off at the end) both skip exactly one byte, then
            // reset the state before going on.
            ++pin;
            --inLeft;
            iconv(FToUtf8.get(), nullptr, nullptr, nullptr, nullptr);
        }
        i = n;
    }
}

namespace {

[[noreturn]] void RaiseNotRepresentable(char32_t cp, const std::string& name) {
    char hex[16];
    // At least four upper-case hex digits, such as "U+20AC" or "U+1F600".
    snprintf(hex, sizeof hex, "U+%04X", unsigned(cp));
    throw std::runtime_error(std::string("Character ") + hex + " cannot be represented in code page " + name);
}

}  // namespace

std::string TCodePageConverter::FromUtf8(std::string_view text) const {
    std::string out;
    FromUtf8(text, out);
    return out;
}

void TCodePageConverter::FromUtf8(std::string_view text, std::string& out) const {
    // Reserves one output byte per input byte, which fits single-byte targets exactly.
    out.reserve(out.size() + text.size());
    if (!FSingleByte) {
        // One iconv call for the whole text; it stops at the first character
        // that is no valid UTF-8 or has no form in the code page, and that
        // one is named.
        if (FUtf16 && AppendUtf16(text, out)) return;
        AppendFromUtf8(text, out);
        return;
    }
    size_t i = 0;
    while (i < text.size()) {
        // In the single-byte path, ASCII is copied unchanged when the encoding agrees with ASCII
        // below 0x80.
        if (FAsciiCompatible && (unsigned char)text[i] < 0x80) {
            out += text[i++];
            continue;
        }
        char32_t cp;
        // Advances i past the whole sequence on success.
        if (!NextUtf8CodePoint(text, i, cp)) throw std::runtime_error("Invalid UTF-8 text");
        // A binary search on the code point alone. In CP1252, U+20AC finds byte 0x80.
        auto it = std::lower_bound(FEncode.begin(), FEncode.end(), std::make_pair(cp, char(0)),
                                   [](const auto& a, const auto& b) { return a.first < b.first; });
        // Bytes already appended stay in out when this raises.
        if (it == FEncode.end() || it->first != cp) RaiseNotRepresentable(cp, FName);
        out += it->second;
    }
}

void TCodePageConverter::AppendFromUtf8(std::string_view text, std::string& out) const {
    // Resets the state left by an earlier call.
    iconv(FFromUtf8.get(), nullptr, nullptr, nullptr, nullptr);
    char* pin = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buf[16384];
    for (bool flushed = false; !flushed;) {
        char* pout = buf;
        size_t outLeft = sizeof buf;
        // At the end, back to the initial shift state (for encodings that have one).
        const size_t r = inLeft ? iconv(FFromUtf8.get(), &pin, &inLeft, &pout, &outLeft)
                                : iconv(FFromUtf8.get(), nullptr, nullptr, &pout, &outLeft);
        // errno is taken at once, before out.append could change it.
        const int error = r == (size_t)-1 ? errno : 0;
        out.append(buf, size_t(pout - buf));
        if (error == E2BIG) continue;
        if (error) {
            // iconv reads UTF-8 as strictly as NextUtf8CodePoint does.
            size_t at = static_cast<size_t>(pin - text.data());
            char32_t cp = 0;
            if (at >= text.size() || !NextUtf8CodePoint(text, at, cp)) throw std::runtime_error("Invalid UTF-8 text");
            RaiseNotRepresentable(cp, FName);
        }
        // The loop ends only after a call made with no input left writes nothing. So the call that
        // writes the closing shift sequence, if any, always runs.
        flushed = inLeft == 0 && pout == buf;
    }
}

bool TCodePageConverter::AppendUtf16(std::string_view text, std::string& out) const {
    const size_t start = out.size();
    // At most one unit (two bytes) per byte of UTF-8.
    out.resize(start + text.size() * 2);
    char* const begin = out.data() + start;
    char* w = begin;
    const bool little = FUtf16 == 1;
    auto unit = [&](char32_t u) {
        w[little ? 1 : 0] = static_cast<char>(u >> 8);
        w[little ? 0 : 1] = static_cast<char>(u & 0xFF);
        w += 2;
    };
    // Refuses U+FDD0-U+FDEF and every code point ending in FFFE or FFFF, leaving them to iconv.
    auto noncharacter = [](char32_t cp) { return (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE; };
    const size_t n = text.size();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    while (i < n) {
#if defined(__SSE2__)
        // Sixteen bytes widened at a time; the stores may run past the ASCII
        // bytes taken (never past the room: units never outnumber bytes).
        if (n - i >= 16) {
            // With at least 16 input bytes left, at least 32 bytes of room remain, so both 16-byte
            // stores fit.
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i zero = _mm_setzero_si128();
            const __m128i lo = little ? _mm_unpacklo_epi8(b, zero) : _mm_unpacklo_epi8(zero, b);
            const __m128i hi = little ? _mm_unpackhi_epi8(b, zero) : _mm_unpackhi_epi8(zero, b);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 16), hi);
            const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(b));
            // movemask marks the bytes with the high bit set, and ctz counts the ASCII bytes
            // before the first of them. For 5 ASCII bytes then 0xC3, ascii is 5: i grows by 5 and
            // w by 10.
            const unsigned ascii = high ? static_cast<unsigned>(__builtin_ctz(high)) : 16u;
            i += ascii;
            w += 2 * ascii;
            if (ascii == 16) continue;
        }
#endif
        const unsigned char c = p[i];
        if (c < 0x80) {
            unit(c);
            ++i;
            continue;
        }
        // Starting at 0xC2 excludes the overlong leads C0 and C1.
        if (c >= 0xC2 && c <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
            unit((char32_t(c & 0x1F) << 6) | (p[i + 1] & 0x3F));
            i += 2;
            continue;
        }
        if ((c & 0xF0) == 0xE0 && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
            const char32_t cp = (char32_t(c & 0x0F) << 12) | (char32_t(p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
            // Overlong forms, surrogates and noncharacters fall through to the checks below
            // instead of being written.
            if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF) && !noncharacter(cp)) {
                unit(cp);
                i += 3;
                continue;
            }
        }
        char32_t cp = 0;
        // Four-byte sequences and anything the fast paths declined end up here. On failure, out is
        // cut back to where it started.
        if (!NextUtf8CodePoint(text, i, cp) || noncharacter(cp)) {
            out.resize(start);
            return false;
        }
        if (cp >= 0x10000) {
            // Four UTF-8 bytes make two units: the room is there.
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    // Trims the unused room and any bytes that the wide stores wrote past the last unit.
    out.resize(start + static_cast<size_t>(w - begin));
    return true;
}
