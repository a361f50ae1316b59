/*
 * Date and time arithmetic on day numbers, where 1970-01-01 is day 25569, and text forms of the
 * DBF value kinds. DaysFromCivil and CivilFromDays convert between calendar dates and day numbers
 * and are inverses of each other. FormatDate and FormatDateTime print those numbers, and
 * ParseDateTimeText reads them back from text. TDBFValue::AsText, AsFloat and VirtualValueOf each
 * pick a conversion by the value's Kind, using the day, millisecond and currency scales defined
 * here.
 */
#include "dbf/UDBFValue.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Counts years from March, so a leap day falls at the end of the year, and splits time into
// 400-year eras of 146097 days. Example: 1970-03-01 gives doy 0, yoe 370, doe 135139, and
// 4*146097+135139-719468+25569 = 25628, which is 59 days after 1970-01-01.
int64_t DaysFromCivil(int y, unsigned m, unsigned d) {
    // January and February count as months 11 and 12 of the year before. For m=1 the doy formula
    // gives 306.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468 + 25569;  // 1970-01-01 is day 25569
}

// Inverse of DaysFromCivil. Example: 25569 gives doe 135080, yoe 369, doy 306 and mp 10, so d=1,
// m=1 and y=369+1600+1=1970.
void CivilFromDays(int64_t days, int& y, unsigned& m, unsigned& d) {
    int64_t z = days - 25569 + 719468;
    // Floors the division so day numbers before the first era still land in a non-negative doe.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = int(int64_t(yoe) + era * 400 + (m <= 2));
}

// Gregorian leap rule, limited to years 1 to 9999.
bool ValidDate(int y, int m, int d) {
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    static const int dim[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= dim[m - 1] + (m == 2 && leap ? 1 : 0);
}

namespace {
void PutDigits(char* p, unsigned v, int n) {
    for (int i = n - 1; i >= 0; --i) {
        p[i] = char('0' + v % 10);
        v /= 10;
    }
}
}  // namespace

std::string FormatDate(int64_t days) {
    int y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    // Years outside four digits fall back to snprintf, which can print a sign and more digits.
    // Year 0 still takes the fixed path and prints "0000".
    if (y < 0 || y > 9999) {
        char buf[32];
        snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, m, d);
        return buf;
    }
    // The fixed path writes exactly ten chars with no terminator, so the string is built with an
    // explicit length.
    char buf[10] = {0, 0, 0, 0, '-', 0, 0, '-', 0, 0};
    PutDigits(buf, unsigned(y), 4);
    PutDigits(buf + 5, m, 2);
    PutDigits(buf + 8, d, 2);
    return std::string(buf, 10);
}

std::string FormatDateTime(int64_t ms) {
    // Floor division keeps the time of day non-negative. For example, -1000 ms becomes day -1 at
    // 23:59:59. Milliseconds are dropped from the output.
    int64_t days = ms / 86400000;
    int64_t rest = ms % 86400000;
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    const unsigned secs = unsigned(rest / 1000);
    char buf[9] = {' ', 0, 0, ':', 0, 0, ':', 0, 0};
    PutDigits(buf + 1, secs / 3600, 2);
    PutDigits(buf + 4, secs / 60 % 60, 2);
    PutDigits(buf + 7, secs % 60, 2);
    return FormatDate(days) + std::string(buf, 9);
}

// Reads exactly n unsigned decimal digits. It fails if they run past the end of s or meet any
// non-digit.
static bool Digits(const std::string& s, size_t pos, size_t n, int& v) {
    if (pos + n > s.size()) return false;
    v = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    return true;
}

// Accepts "YYYY-MM-DD", or that date followed by ' ' or 'T' and a time. A bare "HH:MM[:SS[.fff]]"
// is read as day 0.
bool ParseDateTimeText(const std::string& text, int64_t& ms) {
    int y, mo, d, h = 0, mi = 0, se = 0, z = 0;
    size_t p = 0;
    int64_t days = 0;
    if (text.size() >= 10 && text[4] == '-' && text[7] == '-') {
        if (!Digits(text, 0, 4, y) || !Digits(text, 5, 2, mo) || !Digits(text, 8, 2, d) || !ValidDate(y, mo, d))
            return false;
        days = DaysFromCivil(y, mo, d);
        p = 10;
        if (p == text.size()) {
            ms = days * 86400000;
            return true;
        }
        if (text[p] != ' ' && text[p] != 'T') return false;
        ++p;
    }
    if (!Digits(text, p, 2, h) || p + 2 >= text.size() || text[p + 2] != ':' || !Digits(text, p + 3, 2, mi))
        return false;
    p += 5;
    if (p < text.size()) {
        if (text[p] != ':' || !Digits(text, p + 1, 2, se)) return false;
        p += 3;
        if (p < text.size()) {
            if (text[p] != '.' && text[p] != ',') return false;
            ++p;
            // The first three fraction digits weigh 100, 10 and 1 ms. Once scale reaches 0, later
            // digits are still accepted but add nothing, so ".5" gives 500 and ".1234" gives 123.
            int scale = 100;
            while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
                z += (text[p] - '0') * scale;
                scale /= 10;
                ++p;
            }
            if (p != text.size()) return false;
        }
    }
    if (h > 23 || mi > 59 || se > 59) return false;
    ms = days * 86400000 + ((h * 60 + mi) * 60 + se) * 1000LL + z;
    return true;
}

// Optional sign, then digits with at most one dot and at least one digit in total. An exponent
// must have digits, and the whole text must be consumed, so "1." passes while "." and "1e" fail.
bool IsDecimalText(const std::string& t) {
    size_t i = 0, digits = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool dot = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9') ++digits;
        else if (t[i] == '.' && !dot) dot = true;
        else break;
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        size_t ed = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            ++i;
            ++ed;
        }
        if (ed == 0) return false;
    }
    return i == t.size();
}

static std::string ShortestDouble(double v) {
    char buf[64];
    // Without a format argument, to_chars writes the shortest text that reads back to the same
    // double.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

static std::string CurrencyText(int64_t v) {
    const bool neg = v < 0;
    // Negates in unsigned arithmetic so the most negative int64 does not overflow.
    const uint64_t a = neg ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    // Currency is held in ten-thousandths. For example, 12500 prints "1.25" and -50000 prints
    // "-5".
    std::string s = std::to_string(a / 10000);
    uint64_t frac = a % 10000;
    if (frac) {
        char buf[8];
        snprintf(buf, sizeof buf, ".%04u", unsigned(frac));
        std::string f = buf;
        while (f.back() == '0') f.pop_back();
        s += f;
    }
    return neg ? "-" + s : s;
}

std::string TDBFValue::AsText() const {
    switch (Kind) {
        case vkEmpty:
        case vkNull: return "";
        case vkBoolean: return Int ? "True" : "False";
        case vkInteger: return std::to_string(Int);
        case vkFloat: return ShortestDouble(Float);
        case vkCurrency: return CurrencyText(Int);
        case vkDate: return FormatDate(Int);
        case vkDateTime: return FormatDateTime(Int);
        case vkNumeric:
        case vkString:
        case vkBlob: return Bytes;
    }
    return "";
}

double TDBFValue::AsFloat() const {
    switch (Kind) {
        case vkBoolean:
        case vkInteger: return double(Int);
        case vkFloat: return Float;
        case vkCurrency: return double(Int) / 10000.0;
        case vkDate: return double(Int);
        // DateTime milliseconds become fractional days, so noon of a day adds 0.5.
        case vkDateTime: return double(Int) / 86400000.0;
        case vkNumeric:
        // strtod reads the leading number of the text and gives 0 when there is none.
        case vkString: return std::strtod(Bytes.c_str(), nullptr);
        default: return 0;
    }
}

std::string TVirtualValue::AsText() const {
    switch (ValueKind) {
        case vvInteger: return std::to_string(Int);
        case vvFloat: return ShortestDouble(Float);
        case vvString:
        case vvBlob: return Text;
        default: return "";
    }
}

TVirtualValue VirtualValueOf(const TDBFValue& v) {
    switch (v.Kind) {
        case vkBoolean:
        case vkInteger: return TVirtualValue::Integer(v.Int);
        case vkFloat: return TVirtualValue::Float_(v.Float);
        // Currency goes out as its decimal text, not as a float, so its four fixed decimal places
        // stay exact.
        case vkCurrency: return TVirtualValue::String(v.AsText());
        case vkNumeric:
        case vkDate:
        case vkDateTime:
        case vkString: return TVirtualValue::String(v.AsText());
        case vkBlob: return TVirtualValue::Blob(v.Bytes);
        default: return TVirtualValue::Null();
    }
}
