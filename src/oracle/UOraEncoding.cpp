// Value codecs of the Oracle wire format (see UOraEncoding.h).
#include "oracle/UOraEncoding.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <stdexcept>

namespace ora {

namespace {
// Accepts only the ASCII digits '0' to '9', independent of locale, so the parsers here never
// accept other digit characters.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// Parses the text into a digit string and the position of the decimal point, then packs the digits
// two at a time into base-100 bytes. Example "123.45": digits "12345" with the point after 3,
// padded to "012345" with the point after 4, giving exponent 1, a first byte 0xC2 and pair bytes
// 2, 24, 46.
std::string EncodeNumber(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    std::string_view t = text.substr(b, e - b);
    // Every rejection quotes the untrimmed input, so the message shows the caller's text as given.
    auto bad = [text] { return std::runtime_error("Invalid number text: " + std::string(text)); };
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    std::string digits;
    digits.reserve(t.size());
    // Counts positions in the digits string, not in the text; this count alone carries the scale,
    // including any leading zeros.
    long long pointPos = -1;  // digits before the decimal point
    bool anyDigit = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (IsDigit(c)) {
            digits += c;
            anyDigit = true;
        } else if (c == '.' && pointPos < 0) {
            pointPos = static_cast<long long>(digits.size());
        } else {
            break;
        }
    }
    // A bare sign, a lone point or an empty string gets here without a digit and is rejected.
    if (!anyDigit) throw bad();
    if (pointPos < 0) pointPos = static_cast<long long>(digits.size());
    if (i < t.size()) {
        if (t[i] != 'e' && t[i] != 'E') throw bad();
        ++i;
        bool expNeg = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) expNeg = t[i++] == '-';
        if (i >= t.size()) throw bad();
        long long ex = 0;
        for (; i < t.size(); ++i) {
            if (!IsDigit(t[i])) throw bad();
            // Stops growing the exponent at six digits so the long long cannot overflow; such a
            // value still fails the range check further down.
            if (ex < 100000) ex = ex * 10 + (t[i] - '0');
        }
        pointPos += expNeg ? -ex : ex;
    }
    // Strip leading and trailing zeros.
    size_t lead = 0;
    while (lead < digits.size() && digits[lead] == '0') ++lead;
    // Any all-zero mantissa, whatever its sign or exponent, becomes the single-byte zero, so "-0"
    // and "0e5" encode like "0".
    if (lead == digits.size()) return std::string(1, '\x80');
    digits.erase(0, lead);
    pointPos -= static_cast<long long>(lead);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    // Align to base-100 pairs: the point must fall between pairs.
    if (pointPos % 2 != 0) {
        digits.insert(digits.begin(), '0');
        ++pointPos;
    }
    // A final odd digit is padded on the right, so "5" at point 0 becomes the pair 50, which is
    // 0.5.
    if (digits.size() % 2 != 0) digits += '0';
    const size_t pairs = digits.size() / 2;
    if (pairs > 20) throw std::runtime_error("Number out of range: " + std::string(text));
    // After alignment the point position is even, so the division is exact even for negative
    // values.
    const long long exponent = pointPos / 2 - 1;
    if (exponent > 62 || exponent < -65) throw std::runtime_error("Number out of range: " + std::string(text));
    std::string out;
    out.reserve(pairs + 2);
    // A positive number stores each pair plus 1; for example 0.5 becomes the bytes 0xC0, 51.
    if (!negative) {
        out += static_cast<char>(0xC1 + exponent);
        for (size_t p = 0; p < pairs; ++p)
            out += static_cast<char>((digits[2 * p] - '0') * 10 + (digits[2 * p + 1] - '0') + 1);
    } else {
        // A negative number inverts the exponent byte and stores 101 minus each pair. Example
        // "-0.5": exponent -1 gives ~0xC0 = 0x3F, the pair 50 gives 51, and the byte 102 follows
        // because there are fewer than 20 pairs.
        out += static_cast<char>(~static_cast<unsigned char>(0xC1 + exponent));
        for (size_t p = 0; p < pairs; ++p)
            out += static_cast<char>(101 - ((digits[2 * p] - '0') * 10 + (digits[2 * p + 1] - '0')));
        if (pairs < 20) out += static_cast<char>(102);
    }
    return out;
}

// Reverses EncodeNumber: recovers the pairs, expands them to two decimal digits each, and places
// the point 2 * (exponent + 1) digits in. Example 0xC2 02 18 2E: exponent 1, digits "012345",
// point 4; dropping the leading zero gives point 3 and "123.45".
std::string DecodeNumber(std::string_view bytes) {
    if (bytes.empty()) throw std::runtime_error("Invalid NUMBER value");
    const unsigned char first = static_cast<unsigned char>(bytes[0]);
    if (first == 0x80 && bytes.size() == 1) return "0";
    const bool positive = (first & 0x80) != 0;
    if (bytes.size() == 1) return positive ? "1e126" : "-1e126";  // infinities
    if (!positive && bytes.size() == 2 && static_cast<unsigned char>(bytes[1]) == 101) return "-1e126";
    int exponent;
    std::string digits;
    size_t n = bytes.size();
    if (positive) {
        exponent = static_cast<int>(first) - 0xC1;
    } else {
        exponent = static_cast<int>(static_cast<unsigned char>(~first)) - 0xC1;
        // Drops the byte 102 that the encoder appends after a negative mantissa, so it is not read
        // as a digit pair.
        if (static_cast<unsigned char>(bytes[n - 1]) == 102) --n;
    }
    for (size_t i = 1; i < n; ++i) {
        int v = static_cast<unsigned char>(bytes[i]);
        v = positive ? v - 1 : 101 - v;
        // Any byte outside the encoder's range for its sign is rejected instead of being turned
        // into digits.
        if (v < 0 || v > 99) throw std::runtime_error("Invalid NUMBER value");
        digits += static_cast<char>('0' + v / 10);
        digits += static_cast<char>('0' + v % 10);
    }
    long long point = 2LL * (exponent + 1);
    size_t lead = 0;
    while (lead < digits.size() && digits[lead] == '0') ++lead;
    digits.erase(0, lead);
    point -= static_cast<long long>(lead);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    if (digits.empty()) return "0";
    std::string out = positive ? "" : "-";
    const long long len = static_cast<long long>(digits.size());
    // A point at or before the first significant digit needs a leading "0." and zeros; for example
    // digits "5" with point -1 give "0.05".
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-point), '0');
        out += digits;
    } else if (point >= len) {
        out += digits;
        out.append(static_cast<size_t>(point - len), '0');
    } else {
        out += digits.substr(0, static_cast<size_t>(point));
        out += '.';
        out += digits.substr(static_cast<size_t>(point));
    }
    return out;
}

namespace {
struct TDateParts {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
    uint32_t Nanos = 0;
};

// Reads at most maxDigits digits into v and reports whether it read at least one; a longer run
// leaves the extra digits for the caller's next separator check to reject.
bool ReadInt(std::string_view t, size_t& i, int maxDigits, int& v) {
    const size_t start = i;
    v = 0;
    while (i < t.size() && IsDigit(t[i]) && static_cast<int>(i - start) < maxDigits) v = v * 10 + (t[i++] - '0');
    return i > start;
}

// Accepts the year-month-day form with an optional time after a space or 'T'. Seconds and the
// fraction are optional, and a ',' is accepted as the fraction separator. Every field is
// range-checked, and anything else left over is an error.
TDateParts ParseDateText(std::string_view text) {
    auto bad = [text] { return std::runtime_error("Invalid date text: " + std::string(text)); };
    size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    std::string_view t = text.substr(b, e - b);
    TDateParts d;
    size_t i = 0;
    bool neg = false;
    // A leading '-' gives a negative year; the digits themselves are read unsigned, at most four
    // of them.
    if (i < t.size() && t[i] == '-') {
        neg = true;
        ++i;
    }
    if (!ReadInt(t, i, 4, d.Year) || i >= t.size() || t[i++] != '-') throw bad();
    if (neg) d.Year = -d.Year;
    if (!ReadInt(t, i, 2, d.Month) || i >= t.size() || t[i++] != '-') throw bad();
    if (!ReadInt(t, i, 2, d.Day)) throw bad();
    if (i < t.size()) {
        if (t[i] != ' ' && t[i] != 'T') throw bad();
        ++i;
        if (!ReadInt(t, i, 2, d.Hour) || i >= t.size() || t[i++] != ':') throw bad();
        if (!ReadInt(t, i, 2, d.Minute)) throw bad();
        if (i < t.size() && t[i] == ':') {
            ++i;
            if (!ReadInt(t, i, 2, d.Second)) throw bad();
        }
        if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
            ++i;
            int count = 0;
            uint32_t ns = 0;
            while (i < t.size() && IsDigit(t[i])) {
                // Digits past the ninth are consumed but ignored, so the fraction is cut off at
                // nanoseconds and never rounded.
                if (count < 9) {
                    ns = ns * 10 + static_cast<uint32_t>(t[i] - '0');
                    ++count;
                }
                ++i;
            }
            if (count == 0) throw bad();
            while (count++ < 9) ns *= 10;
            d.Nanos = ns;
        }
        if (i != t.size()) throw bad();
    }
    // February is allowed 29 days here, and the leap-year rule below rejects 29 February in the
    // other years.
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.Year == 0 || d.Month < 1 || d.Month > 12 || d.Day < 1 || d.Day > days[d.Month - 1] || d.Hour > 23 ||
        d.Minute > 59 || d.Second > 59)
        throw bad();
    if (d.Month == 2 && d.Day == 29) {
        const int y = d.Year;
        if (!((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) throw bad();
    }
    return d;
}

// Packs the century and the year in century with an offset of 100, month and day as they are, and
// hour, minute and second with an offset of 1. For example, 2024-03-05 10:20:30 becomes 120, 124,
// 3, 5, 11, 21, 31.
std::string DateBytes(const TDateParts& d) {
    std::string out(7, '\0');
    out[0] = static_cast<char>(d.Year / 100 + 100);
    out[1] = static_cast<char>(d.Year % 100 + 100);
    out[2] = static_cast<char>(d.Month);
    out[3] = static_cast<char>(d.Day);
    out[4] = static_cast<char>(d.Hour + 1);
    out[5] = static_cast<char>(d.Minute + 1);
    out[6] = static_cast<char>(d.Second + 1);
    return out;
}
}  // namespace

std::string EncodeDate(std::string_view text) { return DateBytes(ParseDateText(text)); }

std::string EncodeTimestamp(std::string_view text, bool keepZeroFraction) {
    const TDateParts d = ParseDateText(text);
    std::string out = DateBytes(d);
    // The nanoseconds follow as four big-endian bytes; without keepZeroFraction a zero fraction
    // leaves the 7-byte DATE form.
    if (d.Nanos != 0 || keepZeroFraction) {
        out += static_cast<char>(d.Nanos >> 24);
        out += static_cast<char>(d.Nanos >> 16);
        out += static_cast<char>(d.Nanos >> 8);
        out += static_cast<char>(d.Nanos);
    }
    return out;
}

std::string DecodeDateTime(std::string_view bytes) {
    if (bytes.size() < 7) throw std::runtime_error("Invalid DATE value");
    auto u = [&](size_t i) { return static_cast<int>(static_cast<unsigned char>(bytes[i])); };
    int year = (u(0) - 100) * 100 + (u(1) - 100);
    int month = u(2), day = u(3), hour = u(4) - 1, minute = u(5) - 1, second = u(6) - 1;
    uint32_t nanos = 0;
    // Bytes 7 to 10 hold the big-endian nanoseconds that EncodeTimestamp appends; a 7-byte value
    // has no fraction.
    if (bytes.size() >= 11)
        nanos = (static_cast<uint32_t>(u(7)) << 24) | (static_cast<uint32_t>(u(8)) << 16) |
                (static_cast<uint32_t>(u(9)) << 8) | static_cast<uint32_t>(u(10));
    std::string zone;
    if (bytes.size() >= 13) {
        // With the high bit of byte 11 set, the zone is written as " UTC" and the time is left as
        // stored.
        if (u(11) & 0x80) {
            zone = " UTC";
        } else {
            int tzh = u(11) - 20, tzm = u(12) - 60;
            // Stored as UTC: move to the zone's local time.
            int total = hour * 60 + minute + tzh * 60 + (tzh < 0 ? -std::abs(tzm) : tzm);
            int dayShift = 0;
            while (total < 0) {
                total += 1440;
                --dayShift;
            }
            while (total >= 1440) {
                total -= 1440;
                ++dayShift;
            }
            hour = total / 60;
            minute = total % 60;
            if (dayShift != 0) {
                static const int dm[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
                auto mdays = [&](int y, int m) {
                    return m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 29 : dm[m - 1];
                };
                day += dayShift;
                // A day before the first moves to the last day of the previous month, and a day
                // past the month's end moves to the first of the next; the year rolls over with
                // the month.
                if (day < 1) {
                    if (--month < 1) {
                        month = 12;
                        --year;
                    }
                    day = mdays(year, month);
                } else if (day > mdays(year, month)) {
                    day = 1;
                    if (++month > 12) {
                        month = 1;
                        ++year;
                    }
                }
            }
            char buf[16];
            std::snprintf(buf, sizeof buf, " %c%02d:%02d", (tzh < 0 || tzm < 0) ? '-' : '+', std::abs(tzh),
                          std::abs(tzm));
            zone = buf;
        }
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    std::string out = buf;
    if (nanos != 0) {
        std::snprintf(buf, sizeof buf, ".%09u", nanos);
        std::string f = buf;
        while (f.back() == '0') f.pop_back();
        out += f;
    }
    return out + zone;
}

std::string EncodeBinaryDouble(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    // Makes the bytes sort like the values: a non-negative double gets its sign bit set, and a
    // negative one has every bit inverted. For example 1.0 gives 0xBFF0000000000000 and -1.0 gives
    // 0x400FFFFFFFFFFFFF.
    if (bits & 0x8000000000000000ULL) bits = ~bits;
    else bits |= 0x8000000000000000ULL;
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(bits >> (56 - 8 * i));
    return out;
}

double DecodeBinaryDouble(std::string_view bytes) {
    if (bytes.size() != 8) throw std::runtime_error("Invalid BINARY_DOUBLE value");
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | static_cast<unsigned char>(bytes[i]);
    // A set high bit means the original value was non-negative, so only that bit is cleared;
    // otherwise every bit is inverted back.
    if (bits & 0x8000000000000000ULL) bits &= ~0x8000000000000000ULL;
    else bits = ~bits;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

float DecodeBinaryFloat(std::string_view bytes) {
    if (bytes.size() != 4) throw std::runtime_error("Invalid BINARY_FLOAT value");
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = (bits << 8) | static_cast<unsigned char>(bytes[i]);
    // Applies the same sortable transform as the doubles, on 32 bits.
    if (bits & 0x80000000U) bits &= ~0x80000000U;
    else bits = ~bits;
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

std::string DoubleText(double v) {
    char buf[64];
    // std::to_chars without a format gives the shortest text that reads back as the same double.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

namespace {
std::string Iconv(const char* to, const char* from, std::string_view in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    // Twice the input plus slack is enough: a UTF-8 byte yields at most two UTF-16 bytes, and two
    // UTF-16 bytes yield at most three UTF-8 bytes.
    std::string out(in.size() * 2 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // The descriptor is closed before the result is checked, so it is released on both the error
    // path and the normal path.
    iconv_close(cd);
    if (r == static_cast<size_t>(-1))
        throw std::runtime_error(std::string("Invalid ") + (std::strcmp(from, "UTF-8") == 0 ? "UTF-8" : "UTF-16") +
                                 " text");
    // dstLeft is what iconv left unused, so this cuts the string to the bytes actually written.
    out.resize(out.size() - dstLeft);
    return out;
}
}  // namespace

std::string Utf8ToUtf16BE(std::string_view utf8) { return Iconv("UTF-16BE", "UTF-8", utf8); }

std::string Utf16BEToUtf8(std::string_view utf16) { return Iconv("UTF-8", "UTF-16BE", utf16); }

std::string HexUpper(std::string_view bytes) {
    static const char* d = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

// Accepts digits of either case, unlike HexUpper, which writes only upper case.
std::string FromHex(std::string_view hex) {
    if (hex.size() % 2) throw std::runtime_error("Invalid hexadecimal text");
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw std::runtime_error("Invalid hexadecimal text");
    };
    std::string out(hex.size() / 2, '\0');
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(val(hex[2 * i]) * 16 + val(hex[2 * i + 1]));
    return out;
}

}  // namespace ora
