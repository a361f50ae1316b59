// Statement building for one destination table and the literal form of a
// row's values for SQL files.
#include "db/USqlCreator.h"

#include "core/UClassRegistry.h"
#include "core/ULogger.h"
#include "db/UParseText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <strings.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using parsetext::Lower;
using parsetext::ReplaceAll;
using parsetext::Trim;
using parsetext::Upper;

namespace {

// NextUniqueName keeps the first 26 characters of a long name and puts "_<n>" after them, so names
// stay near 30 characters.
constexpr int ParamNameLimit = 30;
constexpr int SuffixRoom = 4;

bool SameNoCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

bool ContainsNoCase(const std::vector<std::string>& list, const std::string& name) {
    for (const std::string& s : list)
        if (SameNoCase(s, name)) return true;
    return false;
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Both timestamp kinds map to dftTimeStamp; every non-date type gives dftOther.
TDateFieldType DateFieldTypeOf(TFieldType t) {
    switch (t) {
        case TFieldType::ftDate: return dftDate;
        case TFieldType::ftTime: return dftTime;
        case TFieldType::ftDateTime: return dftDateTime;
        case TFieldType::ftTimeStamp:
        case TFieldType::ftOraTimeStamp: return dftTimeStamp;
        case TFieldType::ftTimeStampOffset: return dftTimeStampOffset;
        default: return dftOther;
    }
}

// Copies a quoted stretch (closing quote doubled inside) starting at
// text[i] == open; returns the index after it.
size_t SkipQuoted(const std::string& text, size_t i, char close, std::string& out) {
    // A doubled close character inside '...' or "..." stays part of the stretch, while ']' is
    // never doubled and the first one ends it; an unterminated quote copies the rest and returns
    // text.size(). Example: "'it''s' x" from 0 copies "'it''s'" and returns 7.
    out += text[i++];
    while (i < text.size()) {
        out += text[i];
        if (text[i] == close) {
            if (close != ']' && i + 1 < text.size() && text[i + 1] == close) {
                out += text[++i];
                ++i;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

// Whether `from` stands at text[i] as a placeholder: not inside a longer
// name on either side.
bool MatchesAt(const std::string& text, size_t i, const std::string& from) {
    // The boundary test applies only where `from` itself begins or ends with a name character:
    // ":p_a_0" does not match in ":p_a_01", but does in "x:p_a_0".
    if (text.compare(i, from.size(), from) != 0) return false;
    const bool identEnd = IsNameChar(from.back());
    return (i == 0 || !IsNameChar(text[i - 1]) || !IsNameChar(from[0])) &&
           (!identEnd || i + from.size() >= text.size() || !IsNameChar(text[i + from.size()]));
}

// Replaces every occurrence of `from` that stands outside quoted text
// ('...'), quoted names ("..." and [...]) and inside no longer name.
std::string ReplacePlaceholder(const std::string& statement, const std::string& from, const std::string& to) {
    // An empty `from` would match at every position without advancing, so the text is returned
    // unchanged.
    if (from.empty()) return statement;
    std::string out;
    out.reserve(statement.size());
    size_t i = 0;
    while (i < statement.size()) {
        // Placeholders are tried before quotes, and a quoted stretch is copied whole, so nothing
        // inside quotes is replaced.
        if (MatchesAt(statement, i, from)) {
            out += to;
            i += from.size();
            continue;
        }
        const char c = statement[i];
        if (c == '\'') i = SkipQuoted(statement, i, '\'', out);
        else if (c == '"') i = SkipQuoted(statement, i, '"', out);
        else if (c == '[') i = SkipQuoted(statement, i, ']', out);
        else out += statement[i++];
    }
    return out;
}

// Where ReplacePlaceholder would replace `from` in the text.
std::vector<size_t> PlaceholderPositions(const std::string& text, const std::string& from) {
    std::vector<size_t> at;
    if (from.empty()) return at;
    std::string skipped;
    size_t i = 0;
    while (i < text.size()) {
        if (MatchesAt(text, i, from)) {
            at.push_back(i);
            i += from.size();
            continue;
        }
        const char c = text[i];
        if (c == '\'') i = SkipQuoted(text, i, '\'', skipped);
        else if (c == '"') i = SkipQuoted(text, i, '"', skipped);
        else if (c == '[') i = SkipQuoted(text, i, ']', skipped);
        else ++i;
        // The copied stretch is not needed here; clearing it each step keeps the scratch buffer
        // small.
        skipped.clear();
    }
    return at;
}

// Trim(Lower(v)) == "null", without copying the text.
bool IsTrimmedNullWord(std::string_view v) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    size_t b = 0, e = v.size();
    while (b < e && blank(v[b])) ++b;
    while (e > b && blank(v[e - 1])) --e;
    return e - b == 4 && parsetext::EqualsNoCase(v.substr(b, 4), "null");
}

// A plain SQL number: optional sign, digits with at most one ".", optional
// exponent.
bool IsSqlNumber(const std::string& s) {
    // A bare "." and "1e" fail, "1.", ".5" and "-2E+3" pass; blanks anywhere fail, so callers trim
    // first, and words such as "inf" never reach strtod.
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    size_t digits = 0;
    bool dot = false;
    for (; i < s.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(s[i]))) ++digits;
        else if (s[i] == '.' && !dot) dot = true;
        else break;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        size_t exp = 0;
        for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) ++exp;
        if (exp == 0) return false;
    }
    return i == s.size();
}

// A plain decimal "[-]digits[.digits]" of at most 15 digits as the double
// strtod makes of it: the digits as an integer and a power of ten are both
// exact doubles, and one division rounds correctly, as strtod does.
bool ShortDecimalValue(std::string_view s, double& d) {
    // No leading "+", no exponent and no bare dot: "1." and ".5" are refused. Example "-12.50": m
    // = 1250, fraction = 2, 1250 / 1e2 gives -12.5.
    static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) ++i;
    uint64_t m = 0;
    size_t digits = 0, fraction = 0;
    bool dot = false;
    for (; i < s.size(); ++i) {
        const char ch = s[i];
        if (ch >= '0' && ch <= '9') {
            m = m * 10 + static_cast<uint64_t>(ch - '0');
            ++digits;
            if (dot) ++fraction;
        } else if (ch == '.' && !dot && digits > 0) {
            dot = true;
        } else {
            return false;
        }
    }
    // Fifteen digits keep m below 10^15, well under 2^53, so it converts to a double exactly.
    if (digits == 0 || digits > 15 || (dot && fraction == 0)) return false;
    const double x = static_cast<double>(m) / powers[fraction];
    d = negative ? -x : x;
    return true;
}

// Whether the shortest form of the double that ShortDecimalValue makes of s
// is s itself: at most 15 digits name one double, so its shortest digits are
// s's significant digits, and s is in the fixed form when that form is no
// longer than the exponent form (to_chars takes the fixed one on a tie). s
// must have been taken by ShortDecimalValue; zero is left to to_chars.
bool IsShortestDecimal(std::string_view s) {
    const bool negative = s[0] == '-';
    const std::string_view digits = s.substr(negative ? 1 : 0);
    const size_t dot = digits.find('.');
    const size_t whole = dot == std::string_view::npos ? digits.size() : dot;
    // Forms that to_chars never writes are refused: a leading zero such as "012" or a trailing
    // fraction zero such as "1.50".
    if (whole > 1 && digits[0] == '0') return false;
    if (dot != std::string_view::npos && digits.back() == '0') return false;
    // The significant digits: from the first non-zero digit to the last.
    size_t first = digits.find_first_not_of("0.");
    // All-zero text such as "0" has no significant digit and is left to to_chars.
    if (first == std::string_view::npos) return false;
    const size_t last = digits.find_last_not_of("0.");
    size_t significant = last - first + 1;
    // When the dot lies between the first and last significant digits it was counted in the span.
    if (dot != std::string_view::npos && first < dot && last > dot) --significant;
    // The decimal exponent of the first significant digit: for "0.0001" first is 5 and whole is 1,
    // giving -4.
    const long exponent = first < whole ? static_cast<long>(whole - first) - 1 : -static_cast<long>(first - whole);
    // Sign, digits, a dot when more than one digit, "e" and its sign, then two or three exponent
    // digits. "0.0001": 1 + 2 + 2 = 5 for "1e-04", shorter than its 6 characters, so false.
    // "123.45": 5 digits give 10, so true.
    const size_t exponentForm = (negative ? 1 : 0) + significant + (significant > 1 ? 1 : 0) + 2 +
                                (exponent >= 100 || exponent <= -100 ? 3 : 2);
    return s.size() <= exponentForm;
}

void AppendShortest(std::string& out, double d) {
    char buf[64];
    // Without a format, to_chars writes the shortest text that reads back to the same double.
    const auto res = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, res.ptr);
}

// Example: "1.50" becomes "1.5" and "100000000000000000000" becomes "1e+20"; the error quotes the
// untrimmed text.
std::string ShortestNumber(const std::string& text) {
    const std::string t = Trim(text);
    if (!IsSqlNumber(t)) throw std::runtime_error("'" + text + "' is not a valid floating point value");
    double d = std::strtod(t.c_str(), nullptr);
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, res.ptr);
}

// The bytes of the eight that need more than copying into a literal: a
// control character (tab included, the caller sorts it out), "'" or DEL. The
// lowest bit set marks the first such byte exactly.
inline uint64_t SpecialBytes(uint64_t w) {
    // Bytes of 0x80 and above have their high bit set and are removed by ~w; borrows can flag
    // bytes above the first true one, hence only the lowest flag is exact.
    constexpr uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
    auto zeroByte = [](uint64_t x) { return (x - ones) & ~x & high; };
    return ((w - 0x20 * ones) & ~w & high) | zeroByte(w ^ (0x27 * ones)) | zeroByte(w ^ (0x7F * ones));
}

// A quote is doubled instead and tab stays inside the literal, so neither takes a character
// function.
bool NeedsCharFunction(unsigned char u) { return (u < 0x20 && u != '\t') || u == 0x7F; }

#if !defined(__SSE2__)
// Closes the literal, writes the run of bytes at p that cannot stand inside
// it as character functions joined by "||", reopens the literal; returns the
// first byte after the run.
const char* AppendCharFunctions(std::string& out, const char* p, const char* end, const TTextLiteralForm& form) {
    // With a character function "chr", the run "\r\n" between a and b gives
    // 'a'||chr(13)||chr(10)||'b'.
    out += "'||";
    for (bool first = true; p < end && NeedsCharFunction(static_cast<unsigned char>(*p)); ++p, first = false) {
        if (!first) out += "||";
        out += form.CharCall[static_cast<unsigned char>(*p)];
    }
    out += "||'";
    return p;
}
#endif

// The text as one literal: quotes doubled, line breaks and other control
// characters (tab aside) written outside the quotes through the character
// function, so the text arrives exactly and no line of the file ends inside
// a literal.
#if defined(__SSE2__)
// Sixteen bytes at a time through a small buffer; the loop stops only at a
// quote, DEL or a control character other than tab, whose character
// functions go into the same buffer.
void AppendOneTextLiteral(std::string& out, std::string_view s, const TTextLiteralForm& form) {
    // buf has 64 bytes beyond room so a 16-byte store or copy at any k up to room stays inside it.
    out.reserve(out.size() + s.size() + 16);
    out += '\'';
    constexpr size_t room = 4096;
    char buf[room + 64];
    size_t k = 0;
    // A piece that would overflow room flushes the buffer first; a piece larger than room goes
    // straight to out.
    auto put = [&](const char* text, size_t n) {
        if (k + n > room) {
            out.append(buf, k);
            k = 0;
        }
        if (n > room) {
            out.append(text, n);
            return;
        }
        std::memcpy(buf + k, text, n);
        k += n;
    };
    const char* p = s.data();
    const char* const end = p + s.size();
    const __m128i tab = _mm_set1_epi8('\t'), quote = _mm_set1_epi8('\''), del = _mm_set1_epi8(0x7F),
                  below = _mm_set1_epi8(0x1F);
    while (p < end) {
        // Flushing below 16 free bytes keeps the unconditional 16-byte store below in room.
        if (k > room - 16) {
            out.append(buf, k);
            k = 0;
        }
        if (end - p >= 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // min(b, 0x1F) == b holds for bytes up to 0x1F, unsigned; tabs are then removed from
            // that mask.
            const __m128i control = _mm_andnot_si128(_mm_cmpeq_epi8(b, tab), _mm_cmpeq_epi8(_mm_min_epu8(b, below), b));
            const __m128i other = _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(b, quote), _mm_cmpeq_epi8(b, del)));
            // All 16 bytes are stored before the stop is known; k advances only past the clean
            // ones, so the rest is overwritten later.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(buf + k), b);
            const unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(other));
            if (!stop) {
                k += 16;
                p += 16;
                continue;
            }
            // n is the index of the first byte needing treatment; the loop then handles that byte
            // singly, as it does every byte of a tail shorter than 16.
            const unsigned n = static_cast<unsigned>(__builtin_ctz(stop));
            k += n;
            p += n;
        }
        const unsigned char u = static_cast<unsigned char>(*p);
        if ((u >= 0x20 && u != '\'' && u != 0x7F) || u == '\t') {
            buf[k++] = static_cast<char>(u);
        } else if (u == '\'') {
            buf[k++] = '\'';
            buf[k++] = '\'';
        } else if (form.Joined) {
            // "'" then "||chr(n)" per byte of the run, each from its sixteen
            // bytes, then "||'".
            buf[k++] = '\'';
            // Each JoinedCall entry is copied as a fixed 16 bytes but only JoinedSize counts, so
            // the unused end is overwritten by the next piece; flushing once k passes room keeps
            // every copy and the closing "||'" inside buf.
            for (; p < end && NeedsCharFunction(static_cast<unsigned char>(*p)); ++p) {
                if (k > room) {
                    out.append(buf, k);
                    k = 0;
                }
                const unsigned char c = static_cast<unsigned char>(*p);
                std::memcpy(buf + k, form.JoinedCall[c], 16);
                k += form.JoinedSize[c];
            }
            std::memcpy(buf + k, "||'", 3);
            k += 3;
            continue;
        } else {
            // CharCall texts of any length go through put.
            put("'||", 3);
            for (bool first = true; p < end && NeedsCharFunction(static_cast<unsigned char>(*p)); ++p, first = false) {
                if (!first) put("||", 2);
                const std::string& call = form.CharCall[static_cast<unsigned char>(*p)];
                put(call.data(), call.size());
            }
            put("||'", 3);
            continue;
        }
        ++p;
    }
    out.append(buf, k);
    out += '\'';
}
#else
// run marks the first byte not yet written, so each stretch of plain bytes is appended with one
// call.
void AppendOneTextLiteral(std::string& out, std::string_view s, const TTextLiteralForm& form) {
    out.reserve(out.size() + s.size() + 16);
    out += '\'';
    const char* const begin = s.data();
    const char* const end = begin + s.size();
    const char* run = begin;  // start of the stretch not yet written
    const char* p = begin;
    while (p < end) {
        if (end - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            const uint64_t special = SpecialBytes(w);
            if (!special) {
                p += 8;
                continue;
            }
            // The lowest flag's bit index divided by 8 is the byte offset of the first special
            // byte.
            p += __builtin_ctzll(special) >> 3;
        }
        const unsigned char u = static_cast<unsigned char>(*p);
        if ((u >= 0x20 && u != '\'' && u != 0x7F) || u == '\t') {
            ++p;
            continue;
        }
        // The plain stretch before the special byte goes out first.
        out.append(run, static_cast<size_t>(p - run));
        if (u == '\'') {
            out += "''";
        } else {
            p = AppendCharFunctions(out, p, end, form);
            run = p;
            continue;
        }
        run = ++p;
    }
    out.append(run, static_cast<size_t>(end - run));
    out += '\'';
}
#endif

// A text longer than the dialect's literal limit goes as pieces cut between
// characters, never inside one.
void AppendRewrittenTextLiteral(std::string& out, std::string_view s, const TTextLiteralForm& form) {
    // A zero limit never splits. The limit counts bytes of the raw text: with limit 4000 a
    // 9000-byte text becomes LongFunction('first')||'second'||'third'.
    const size_t limit = form.Limit;
    if (!limit || s.size() <= limit) {
        AppendOneTextLiteral(out, s, form);
        return;
    }
    for (size_t at = 0; at < s.size();) {
        size_t cut = std::min(s.size(), at + limit);
        while (cut < s.size() && cut > at && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
        // If every byte back to the start is a continuation byte, the cut falls at the limit.
        if (cut == at) cut = std::min(s.size(), at + limit);  // no character starts here: not UTF-8
        if (at == 0) {
            out += form.LongFunction;
            out += '(';
            AppendOneTextLiteral(out, s.substr(0, cut), form);
            out += ')';
        } else {
            out += "||";
            AppendOneTextLiteral(out, s.substr(at, cut - at), form);
        }
        at = cut;
    }
}

}  // namespace

TTextLiteralForm::TTextLiteralForm(const TDBHelper& helper)
    : Limit(helper.TextLiteralLimit()), LongFunction(helper.LongTextFunction()) {
    // Only bytes below 128 can need a character function, so the table stops at 127. With fn
    // "chr", byte 13 gives "chr(13)" and the joined form "||chr(13)"; Joined stays true only while
    // every joined form fits its fixed slot.
    const std::string fn = helper.CharFunction();
    Joined = true;
    for (unsigned u = 0; u < 128; ++u) {
        if (!NeedsCharFunction(static_cast<unsigned char>(u))) continue;
        CharCall[u] = fn + "(" + std::to_string(u) + ")";
        const std::string joined = "||" + CharCall[u];
        if (joined.size() > sizeof JoinedCall[u]) Joined = false;
        else std::memcpy(JoinedCall[u], joined.data(), joined.size());
        JoinedSize[u] = static_cast<uint8_t>(joined.size());
    }
}

TSqlCreator::TSqlCreator() : NumberParser(std::make_unique<TNumberFormatParser>()) {}
TSqlCreator::~TSqlCreator() = default;

// Every member built on the structure throws through here when none is set.
const TDBTableStruct& TSqlCreator::Struct() const {
    if (!TableStruct) throw std::runtime_error("TSqlCreator has no table structure");
    return *TableStruct;
}

const std::string& TSqlCreator::FieldNameAt(int index) const {
    return Struct().FieldNames.at(static_cast<size_t>(index));
}

// The cached text form was built from the old helper, so it is dropped; without a DBType the base
// TDBHelper is used.
void TSqlCreator::SetTableStruct(TDBTableStruct* tableStruct) {
    TableStruct = tableStruct;
    FTextForm.reset();
    if (tableStruct && !tableStruct->DBType.empty())
        DBHelper = CreateKindObject<TDBHelper>(tableStruct->DBType, "DBHelper", "TDBHelper");
    else DBHelper = std::make_unique<TDBHelper>();
}

// These names serve ClassifyColumns only when the structure has no FieldTypes.
void TSqlCreator::SetTypedNumberColumns(const std::map<std::string, TFieldType, TNoCaseLess>& fieldTypes) {
    TypedNumberColumns.clear();
    for (const auto& [name, type] : fieldTypes)
        if (IsNumberClassType(type)) TypedNumberColumns.push_back(name);
}

// Date columns follow the formats detected from the sample.
void TSqlCreator::ReadSourceSampleForToFile(const std::vector<std::vector<std::string>>& rows) {
    if (!TableStruct) throw std::runtime_error("TSqlCreator has no table structure");
    TableStruct->ReadSourceSampleForToFile(rows);
    DateColumns.clear();
    for (const auto& [name, format] : TableStruct->DateFormats.Items()) DateColumns.push_back(name);
}

// Line breaks are dropped, text after "/" is ignored, each other character outside letters, digits
// and "_" becomes one "_"; the result is cut to 28 and ends "_0". Example: "Order Date/x" gives
// "p_Order_Date_0".
std::string TSqlCreator::BaseParamName(const std::string& column) {
    std::string name;
    for (size_t i = 0; i < column.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(column[i]);
        if (c == '\r' || c == '\n') continue;
        if (c == '/') break;
        if (c >= 0x80) {
            // One "_" for a whole UTF-8 character.
            while (i + 1 < column.size() && (static_cast<unsigned char>(column[i + 1]) & 0xC0) == 0x80) ++i;
            name += '_';
        } else {
            name += IsNameChar(static_cast<char>(c)) ? static_cast<char>(c) : '_';
        }
    }
    name = "p_" + name;
    if (name.size() > 28) name.resize(28);
    return name + "_0";
}

// A name of at most 26 characters gets "_1" appended: "p_a_0" gives "p_a_0_1". A 30-character base
// name has a tail like "xy_0", not "_<n>", so it becomes head + "_1"; the next call reads tail
// "_1" and gives "_2".
std::string TSqlCreator::NextUniqueName(const std::string& name) {
    const size_t k = ParamNameLimit - SuffixRoom;
    if (name.size() <= k) return name + "_1";
    const std::string head = name.substr(0, k);
    const std::string tail = name.substr(k);
    if (tail.size() > 1 && tail[0] == '_') {
        const std::string digits = tail.substr(1);
        long long n = 0;
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (ec == std::errc() && p == digits.data() + digits.size()) return head + "_" + std::to_string(n + 1);
    }
    return head + "_1";
}

void TSqlCreator::MakeParamNames() {
    ParamNames.clear();
    // Names compare without case: "A b" and "A-b" both give "p_A_b_0", so the second becomes
    // "p_A_b_0_1".
    for (const std::string& column : Struct().FieldNames) {
        std::string name = BaseParamName(column);
        while (ContainsNoCase(ParamNames, name)) name = NextUniqueName(name);
        ParamNames.push_back(name);
    }
}

void TSqlCreator::ClassifyColumns() {
    const TDBTableStruct& s = Struct();
    DateColumns.clear();
    NumberColumns.clear();
    LobColumns.clear();
    // Without field types, date columns come from detected formats and number columns from the
    // typed list, else the structure's NumberFields.
    if (s.FieldTypes.empty()) {
        for (const auto& [name, format] : s.DateFormats.Items()) DateColumns.push_back(name);
        NumberColumns = TypedNumberColumns.empty() ? s.NumberFields : TypedNumberColumns;
        return;
    }
    // With field types each column lands in at most one list, dates first; columns absent from
    // FieldTypes land in none.
    for (const std::string& name : s.FieldNames) {
        const auto it = s.FieldTypes.find(name);
        if (it == s.FieldTypes.end()) continue;
        if (IsDateTimeType(it->second)) DateColumns.push_back(name);
        else if (IsNumberClassType(it->second)) NumberColumns.push_back(name);
        else if (IsBlobType(it->second)) LobColumns.push_back(name);
    }
}

void TSqlCreator::PrepareColumns() {
    // The helper must exist before placeholders are built, since every placeholder asks it.
    if (!DBHelper) SetTableStruct(TableStruct);
    Struct().DateFormatParser->DetectFormat("");
    MakeParamNames();
    ClassifyColumns();
    // Number formats and date masks are reset, so each statement detects them afresh from its
    // first values.
    NumberFormats.assign(Struct().FieldNames.size(), nfUndefined);
    FDateMasks.clear();
    Placeholders.clear();
    for (size_t i = 0; i < Struct().FieldNames.size(); ++i) Placeholders.push_back(PlaceholderOf(static_cast<int>(i)));
}

// Precedence is LOB, then date, then plain; a LOB column without a DB type gets the bare ":p"
// form.
std::string TSqlCreator::PlaceholderOf(int index) const {
    const std::string& p = ParamNames.at(static_cast<size_t>(index));
    const std::string& n = FieldNameAt(index);
    const std::string t = Struct().FieldDBTypes.Value(n);
    if (IsLobColumn(n)) return t.empty() ? ":" + p : DBHelper->LobParamPlaceholder(p, t);
    if (IsDateColumn(n)) return DatePlaceholder(index);
    return PlainPlaceholder(index);
}

std::string TSqlCreator::PlainPlaceholder(int index) const {
    const std::string& p = ParamNames.at(static_cast<size_t>(index));
    const std::string t = Struct().FieldDBTypes.Value(FieldNameAt(index));
    return t.empty() ? ":" + p : DBHelper->ParamPlaceholder(p, t);
}

// A date column converts on the server exactly when its placeholder differs from the plain one.
bool TSqlCreator::ConvertsDateOnServer(int index) const {
    return IsDateColumn(FieldNameAt(index)) && Placeholders.at(static_cast<size_t>(index)) != PlainPlaceholder(index);
}

std::string TSqlCreator::DatePlaceholder(int index) const {
    const std::string& p = ParamNames.at(static_cast<size_t>(index));
    const std::string& n = FieldNameAt(index);
    const std::string plain = PlainPlaceholder(index);
    // Without a string-to-date function, or with an empty or "auto detect" expression, the plain
    // placeholder is used.
    if (!DBHelper->HasStringToDateFunction()) return plain;
    const TDBTableStruct& s = Struct();
    TFieldType ft = TFieldType::ftDateTime;
    if (!s.FieldTypes.empty()) {
        const auto it = s.FieldTypes.find(n);
        // With field types present, a column missing from them is treated as ftUnknown, otherwise
        // as ftDateTime.
        ft = it == s.FieldTypes.end() ? TFieldType::ftUnknown : it->second;
    }
    const std::string f = s.DateFormatParser->ToSqlExpression(s.DateFormats.Value(n), DateFieldTypeOf(ft));
    if (Trim(f).empty() || Lower(f) == "auto detect") return plain;
    const size_t at = f.find("ParamName");
    // The parser writes the mask into its expression as it is.
    if (at != std::string::npos && s.DateFormats.Value(n).find('\'') != std::string::npos)
        throw std::runtime_error("TSqlCreator, the date format of " + n +
                                 " must not contain a quote: " + s.DateFormats.Value(n));
    // Without "ParamName" the expression is taken as a mask: fn(:p_d_0,'mask'). With it, the first
    // "ParamName" (9 characters) is replaced: "to_date(ParamName,'YYYY')" gives
    // "to_date(:p_d_0,'YYYY')".
    if (at == std::string::npos)
        return DBHelper->GetStringToDateFunction(ft) + "(:" + p + ",'" + DBHelper->QuoteString(f) + "')";
    return f.substr(0, at) + ":" + p + f.substr(at + 9);
}

std::string TSqlCreator::BuildWriteSQL() {
    PrepareColumns();
    const TDBTableStruct& s = Struct();
    // The load type compares without case; anything other than update or upsert builds an insert.
    const std::string load = Lower(s.LoadType);
    if (load == "update") return BuildUpdateSQL();
    if (load == "upsert") {
        // The upsert key must match a column by IndexOfField before the helper builds the
        // statement.
        if (s.IndexOfField(s.UpdateKey) < 0)
            throw std::runtime_error("TSqlCreator.BuildUpsertSQL, the update key " + s.UpdateKey +
                                     " is not a column of " + s.TableName);
        return DBHelper->BuildUpsertSQL(s.SchemaName, s.TableName, Placeholders, s.FieldNames, s.UpdateKey);
    }
    return BuildInsertSQL();
}

std::string TSqlCreator::BuildInsertSQL() const {
    const TDBTableStruct& s = Struct();
    std::string columns, values;
    // Columns and placeholders are written in FieldNames order, so Placeholders must have been
    // built by PrepareColumns.
    for (size_t i = 0; i < s.FieldNames.size(); ++i) {
        if (i) {
            columns += ",";
            values += ",";
        }
        columns += QuoteColumn(s.FieldNames[i]);
        values += Placeholders.at(i);
    }
    return "insert into " + QualifiedTableName() + " (" + columns + ") \r\n  values (" + values + ") ";
}

std::string TSqlCreator::BuildUpdateSQL() const {
    const TDBTableStruct& s = Struct();
    int key = -1;
    std::string set;
    for (size_t i = 0; i < s.FieldNames.size(); ++i) {
        // The key matches without case; the first matching column is the key, and any later match
        // is left out of the set list as well.
        if (Upper(s.FieldNames[i]) == Upper(s.UpdateKey)) {
            if (key < 0) key = static_cast<int>(i);
            continue;
        }
        if (!set.empty()) set += ",";
        set += QuoteColumn(s.FieldNames[i]) + "=" + Placeholders.at(i);
    }
    // Without its key an update would change every row of the table.
    if (key < 0)
        throw std::runtime_error("TSqlCreator.BuildUpdateSQL, the update key " + s.UpdateKey + " is not a column of " +
                                 s.TableName);
    return "update " + QualifiedTableName() + " set " + set + "\r\nwhere " + QuoteColumn(s.FieldNames[key]) + "=" +
           Placeholders.at(static_cast<size_t>(key)) + " ";
}

// No condition: every row of the table is deleted.
std::string TSqlCreator::BuildDeleteSQL() const { return "delete from " + QualifiedTableName(); }

std::string TSqlCreator::QualifiedTableName() const {
    return DBHelper->QualifyName(Struct().SchemaName, Struct().TableName);
}

std::string TSqlCreator::QuoteColumn(const std::string& name) const { return DBHelper->QuoteName(name); }

std::string TSqlCreator::ParamName(int index) const { return ParamNames.at(static_cast<size_t>(index)); }

TFieldType TSqlCreator::FieldTypeAt(int index) const {
    const auto& types = Struct().FieldTypes;
    const auto it = types.find(FieldNameAt(index));
    return it == types.end() ? TFieldType::ftUnknown : it->second;
}

bool TSqlCreator::IsDateColumn(const std::string& name) const { return ContainsNoCase(DateColumns, name); }
bool TSqlCreator::IsNumberColumn(const std::string& name) const { return ContainsNoCase(NumberColumns, name); }
bool TSqlCreator::IsLobColumn(const std::string& name) const { return ContainsNoCase(LobColumns, name); }

// The DB type text must match exactly.
bool TSqlCreator::HasDBType(const std::string& typeName) const {
    for (const auto& [name, type] : Struct().FieldDBTypes.Items())
        if (type == typeName) return true;
    return false;
}

// The column must have a null text; the value then matches it without case.
bool TSqlCreator::IsNullMarker(const std::string& column, const std::string& value) const {
    const TNameValueList& nulls = Struct().NullValues;
    return nulls.Has(column) && Upper(value) == Upper(nulls.Value(column));
}

bool TSqlCreator::IsNullDateText(const std::string& text) {
    // Callers pass trimmed, lowered text, so "null" is only checked in lower case.
    if (text.empty() || text == "null" || parsetext::EqualsNoCase(text, "N/A")) return true;
    // Texts that are no date at all; 1899-12-30 and 1900-01-01 are real
    // dates (readers hand on a blank date as an empty text).
    for (const char* t : {"0000-00-00 00:00:00.0", "0000-00-00 00:00:00.0 00:00", "00-00-0000", "0/0/0 0:0:0.0"})
        if (text == t) return true;
    return false;
}

std::string TSqlCreator::ConvertDateText(const std::string& column, const std::string& value) const {
    const TDBTableStruct& s = Struct();
    // The mask is looked up on every call; ConvertDateTextAt caches it.
    return s.DateFormatParser->PrepareDateValue(value, s.DateFormatParser->GetMask(s.DateFormats.Value(column)));
}

std::string TSqlCreator::ParseNumber(int index, const std::string& value, const std::string& context) {
    const size_t i = static_cast<size_t>(index);
    // Grows the list when PrepareColumns has not sized it.
    if (NumberFormats.size() <= i) NumberFormats.resize(Struct().FieldNames.size(), nfUndefined);
    // The first value seen fixes the column's format until PrepareColumns resets it.
    if (NumberFormats.at(i) == nfUndefined) {
        NumberFormats[i] = NumberParser->DetectNumberFormat(value);
        TLog::Global().Debug("In TSqlCreator.ParseNumber, " + FieldNameAt(index) + " => " +
                             NumberFormatName(NumberFormats[i]));
    }
    return NumberParser->NormalizeNumber(value, NumberFormats[i], context);
}

const char* TSqlCreator::BooleanNumberAt(int index, std::string_view value) const {
    if (index < 0 || static_cast<size_t>(index) >= NumberFormats.size() || NumberFormats[index] != nfBoolean)
        return nullptr;
    // Only "True" and "False" exactly, and only in nfBoolean columns; a null result leaves the
    // value to the general parse.
    return value == "True" ? "1" : value == "False" ? "0" : nullptr;
}

// Same shape as ShortDecimalValue but without its 15-digit limit.
bool TSqlCreator::IsPlainNumberAt(int index, std::string_view value) const {
    if (index < 0 || static_cast<size_t>(index) >= NumberFormats.size() || NumberFormats[index] != nfNormal)
        return false;
    size_t i = !value.empty() && value[0] == '-' ? 1 : 0;
    size_t digits = 0, fraction = 0;
    bool dot = false;
    for (; i < value.size(); ++i) {
        const char ch = value[i];
        if (ch >= '0' && ch <= '9') {
            ++digits;
            if (dot) ++fraction;
        } else if (ch == '.' && !dot && digits > 0) {
            dot = true;
        } else {
            return false;
        }
    }
    return digits > 0 && (!dot || fraction > 0);
}

const TTextLiteralForm& TSqlCreator::TextForm() {
    // Built once per helper; SetTableStruct drops it, so it always matches the current helper.
    if (!FTextForm) FTextForm = std::make_unique<TTextLiteralForm>(*DBHelper);
    return *FTextForm;
}

// A snapshot of the column's kind and null text, so rendering each value needs no list lookups.
TSqlCreator::TLiteralColumn TSqlCreator::LiteralColumnOf(int index) const {
    const std::string& n = FieldNameAt(index);
    TLiteralColumn c;
    c.Date = IsDateColumn(n);
    c.Boolean = FieldTypeAt(index) == TFieldType::ftBoolean;
    c.Number = IsNumberColumn(n);
    const TNameValueList& nulls = Struct().NullValues;
    c.HasNullText = nulls.Has(n);
    if (c.HasNullText) c.NullText = nulls.Value(n);
    return c;
}

std::string TSqlCreator::ConvertDateTextAt(int index, std::string_view value) {
    const TDBTableStruct& s = Struct();
    const size_t i = static_cast<size_t>(index);
    if (FDateMasks.size() <= i) FDateMasks.resize(std::max(s.FieldNames.size(), i + 1));
    TDateMask& m = FDateMasks[i];
    const std::string format = s.DateFormats.Value(FieldNameAt(index));
    // The mask is rebuilt when the parser object or the format text for this column changes.
    if (!m.Known || m.Parser != s.DateFormatParser.get() || m.Format != format) {
        m.Mask = s.DateFormatParser->GetMask(format);
        m.Format = format;
        m.Parser = s.DateFormatParser.get();
        m.Known = true;
    }
    return s.DateFormatParser->PrepareDateValue(std::string(value), m.Mask);
}

void TSqlCreator::LiteralOf(const TLiteralColumn& c, int index, const std::string& value, std::string& out, bool& whole,
                            bool cachedDates) {
    whole = false;
    // A value equal to the column's null text, in any case, is rendered as the word null.
    const bool marker = c.HasNullText && parsetext::EqualsNoCase(value, c.NullText);
    const std::string_view src = marker ? std::string_view("null") : std::string_view(value);
    if (!c.Date && !c.Boolean && !c.Number) {
        // The rewriting below changes no text into "null" or out of it.
        if (IsTrimmedNullWord(src)) out += "null";
        else AppendRewrittenTextLiteral(out, src, TextForm());
        return;
    }
    // "'&" becomes "&", carriage returns and line feeds become blanks.
    std::string_view v = src;
    // Copying starts only at the first line break or "'&"; otherwise v views the source. Example
    // "a'&b\r" gives "a&b ". FRewritten is reused, so v is valid only until the next call.
    for (size_t i = 0; i < src.size(); ++i) {
        const char ch = src[i];
        if (ch != '\r' && ch != '\n' && (ch != '\'' || i + 1 >= src.size() || src[i + 1] != '&')) continue;
        FRewritten.assign(src.data(), i);
        for (; i < src.size(); ++i) {
            const char d = src[i];
            if (d == '\'' && i + 1 < src.size() && src[i + 1] == '&') continue;
            FRewritten += d == '\r' || d == '\n' ? ' ' : d;
        }
        v = FRewritten;
        break;
    }
    // Values are escaped where they are written into quotes, after every
    // other rewriting, so nothing can reopen a literal.
    if (c.Date) {
        const std::string r = Trim(Lower(v));
        if (IsNullDateText(r)) {
            // whole marks output that must replace a date column's entire placeholder expression,
            // not only its parameter.
            whole = true;
            out += "null";
            return;
        }
        const std::string now = DBHelper->CurrentDateFunction();
        // The trimmed, lowered text equal to the helper's current-date function goes out bare.
        if (!now.empty() && r == now) {
            whole = true;
            out += r;
            return;
        }
        // Templates use the per-column cached mask; BindLiteral looks the mask up each time.
        const std::string date =
            cachedDates ? ConvertDateTextAt(index, v) : ConvertDateText(FieldNameAt(index), std::string(v));
        out += '\'';
        out += DBHelper->QuoteString(date);
        out += '\'';
        return;
    }
    // Boolean columns are checked before number columns; an empty value is null.
    if (c.Boolean) {
        if (v.empty()) {
            out += "null";
            return;
        }
        const std::string num = Trim(ParseNumber(index, std::string(v), "SQL"));
        long long x = 0;
        // The parsed value must be a whole integer and is rewritten in plain form, so "007" gives
        // 7.
        auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), x);
        if (ec != std::errc() || p != num.data() + num.size())
            throw std::runtime_error("'" + value + "' is not a valid integer value");
        out += std::to_string(x);
        return;
    }
    if (c.Number) {
        // A plain decimal once the column's format is known to be plain: the
        // parser would hand it on unchanged.
        double d = 0;
        // Fast path: only when the column's format is known to be plain and the separator is ".";
        // the first value goes through the parser and sets the format.
        if (index >= 0 && static_cast<size_t>(index) < NumberFormats.size() && NumberFormats[index] == nfNormal &&
            NumberParser->DecimalSeparator == "." && ShortDecimalValue(v, d)) {
            if (IsShortestDecimal(v)) out += v;
            else AppendShortest(out, d);
            return;
        }
        if (const char* yesNo = BooleanNumberAt(index, v)) {
            out += yesNo;
            return;
        }
        const std::string r = Trim(Lower(v));
        std::string nv(v);
        // Only the text inside the first parentheses counts, taken from the lowered form: "(12.5)"
        // gives "12.5".
        const size_t open = r.find('(');
        if (open != std::string::npos) {
            const size_t close = r.find(')', open + 1);
            nv = r.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        }
        const std::string nr = Trim(Lower(nv));
        static const char* const nulls[] = {"null", "n/a", "na", "nan", "-", "--", ""};
        bool isNull = false;
        for (const char* t : nulls)
            if (nr == t) isNull = true;
        if (isNull) {
            out += "null";
            return;
        }
        std::string parsed = ParseNumber(index, nv, "SQL");
        // A decimal comma would split the value into two in a values list.
        // The parser writes it in the local form: "." groups, "," decimals.
        if (NumberParser->DecimalSeparator == ",") parsed = ReplaceAll(ReplaceAll(parsed, ".", ""), ",", ".");
        // With "," as decimal separator "1.234,5" has become "1234.5" here; anything still no
        // number throws.
        out += ShortestNumber(parsed);
        return;
    }
}

// A whole literal replaces the entire date expression; otherwise only ":p" is replaced, outside
// quotes and longer names.
std::string TSqlCreator::BindLiteral(const std::string& statement, int index, const std::string& value) {
    const TLiteralColumn c = LiteralColumnOf(index);
    std::string literal;
    bool whole = false;
    LiteralOf(c, index, value, literal, whole, false);
    const std::string search = whole ? DatePlaceholder(index) : ":" + ParamNames.at(static_cast<size_t>(index));
    return ReplacePlaceholder(statement, search, literal);
}

// Cuts the statement into fixed pieces around placeholder slots, Fixed always one longer than
// Slots, so Render can interleave them; an ambiguous statement returns a default template, whose
// Valid is never set here.
TLiteralTemplate TSqlCreator::SplitStatement(const std::string& statement) {
    const size_t n = Struct().FieldNames.size();
    FLiteralColumns.clear();
    std::vector<std::string> plain(n), dateExpr(n);
    for (size_t c = 0; c < n; ++c) {
        FLiteralColumns.push_back(LiteralColumnOf(static_cast<int>(c)));
        plain[c] = ":" + ParamNames.at(c);
        if (FLiteralColumns[c].Date) dateExpr[c] = DatePlaceholder(static_cast<int>(c));
    }
    TLiteralTemplate t;
    t.Fixed.emplace_back();
    size_t i = 0;
    while (i < statement.size()) {
        bool matched = false;
        for (size_t c = 0; c < n && !matched; ++c) {
            // A date column's whole placeholder first: a null date replaces all of it.
            for (int pass = 0; pass < 2 && !matched; ++pass) {
                // For each column in order the date expression is tried before the bare parameter,
                // so a date column's slot covers the whole expression.
                const std::string& from = pass == 0 ? dateExpr[c] : plain[c];
                if (from.empty() || !MatchesAt(statement, i, from)) continue;
                TLiteralSlot slot;
                slot.Column = static_cast<int>(c);
                slot.Text = from;
                slot.ParamSize = plain[c].size();
                if (pass == 0) {
                    slot.DateExpression = true;
                    const std::vector<size_t> at = PlaceholderPositions(from, plain[c]);
                    // The date expression must hold its parameter exactly once outside quotes, or
                    // splicing at ParamAt would be ambiguous.
                    if (at.size() != 1) return {};
                    slot.ParamAt = at[0];
                }
                // Slots side by side could make or break a match across them.
                if (!t.Slots.empty() && t.Fixed.back().empty()) return {};
                t.Slots.push_back(std::move(slot));
                t.Fixed.emplace_back();
                i += from.size();
                matched = true;
            }
        }
        if (matched) continue;
        const char ch = statement[i];
        // Quoted text goes into the fixed piece whole, so placeholders inside quotes never become
        // slots.
        if (ch == '\'') i = SkipQuoted(statement, i, '\'', t.Fixed.back());
        else if (ch == '"') i = SkipQuoted(statement, i, '"', t.Fixed.back());
        else if (ch == '[') i = SkipQuoted(statement, i, ']', t.Fixed.back());
        else t.Fixed.back() += statement[i++];
    }
    // A placeholder holds no other column's parameter.
    for (const TLiteralSlot& slot : t.Slots)
        for (size_t c = 0; c < n; ++c)
            if (static_cast<int>(c) != slot.Column && (!PlaceholderPositions(slot.Text, plain[c]).empty() ||
                                                       !PlaceholderPositions(slot.Text, dateExpr[c]).empty()))
                return {};
    // Only a template that passed every check is marked usable.
    t.Valid = true;
    return t;
}

void TSqlCreator::AppendLiteral(int index, const std::string& value, std::string& out, bool& whole) {
    // Needs SplitStatement first: FLiteralColumns is filled there, and at() throws otherwise.
    LiteralOf(FLiteralColumns.at(static_cast<size_t>(index)), index, value, out, whole, true);
}

void TSqlCreator::Render(const TLiteralTemplate& t, const std::vector<std::string>& literals,
                         const std::vector<char>& set, const std::vector<char>& whole, std::string& out) {
    out.clear();
    for (size_t k = 0; k < t.Slots.size(); ++k) {
        out += t.Fixed[k];
        const TLiteralSlot& slot = t.Slots[k];
        const size_t c = static_cast<size_t>(slot.Column);
        // Columns without a value keep their placeholder text.
        if (!set[c]) {
            out += slot.Text;
        } else if (slot.DateExpression) {
            if (whole[c]) {
                out += literals[c];
            } else {
                // The literal replaces ParamSize characters at ParamAt: slot
                // "to_date(:p_d_0,'YYYY')" with ParamAt 8, ParamSize 6 and literal 'x' gives
                // "to_date('x','YYYY')".
                out.append(slot.Text, 0, slot.ParamAt);
                out += literals[c];
                out.append(slot.Text, slot.ParamAt + slot.ParamSize);
            }
        } else {
            // A null date replaces only the whole date placeholder.
            out += whole[c] ? slot.Text : literals[c];
        }
    }
    out += t.Fixed.back();
}
