/*
 * Text, type and formatting helpers. Date and time values are rendered by parsing the field's own
 * text with a regular expression and rebuilding it in a fixed layout, and date placeholders are
 * replaced through a case-insensitive search. The other functions are standalone conversions with
 * no shared state.
 */
#include "db/UDBUtils.h"

#include "core/UClassRegistry.h"
#include "dal/UUniQuery.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <regex>

std::string LowerText(std::string s) {
    // Each char goes through unsigned char so that negative bytes are valid input to tolower and
    // toupper.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string UpperText(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

bool ContainsText(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string GetProviderName(const std::string& kindName) { return ProviderNameOfKind(kindName); }

std::string ExpandShortKindName(const std::string& shortName) {
    static const std::pair<const char*, const char*> names[] = {
        {"My", "Mysql"}, {"Ora", "Oracle"}, {"PG", "Postgres"}, {"Sql", "MsSql"}, {"Mdb", "Access"}};
    // Matching is exact and case-sensitive, so "pg" stays "pg".
    for (const auto& [s, l] : names)
        if (shortName == s) return l;
    return shortName;
}

std::string GetKindClassName(const std::string& kindName, const std::string& suffix) {
    return QualifiedClassName(kindName, suffix);
}

bool IsNumericType(TFieldType t) {
    using enum TFieldType;
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftFloat || t == ftCurrency || t == ftBCD ||
           t == ftAutoInc || t == ftLargeint || t == ftShortint;
}

bool IsSizedVarchar(const std::string& t) {
    // The checks are case-sensitive, so "VARCHAR(10)" gives false.
    return ContainsText(t, "varchar") && ContainsText(t, "(") && ContainsText(t, ")");
}

namespace {

struct TStamp {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Fraction = 0;
    int OffsetHours = 0, OffsetMinutes = 0;
    bool HasDate = false, HasTime = false;
};

// Text the pattern rejects returns a stamp with neither date nor time, which callers treat as
// unparsed. Example: "12:30:05.5 -05:30" yields HasTime, fraction 500 and an offset of -5 hours
// and 30 minutes.
TStamp ParseStamp(const std::string& text) {
    static const std::regex re(
        R"(^\s*(?:(\d{1,4})-(\d{1,2})-(\d{1,2}))?[ T]?(?:(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d+))?)?)?\s*(?:([+-])(\d{1,2}):?(\d{2}))?\s*$)");
    TStamp s;
    std::smatch m;
    if (!std::regex_match(text, m, re)) return s;
    auto num = [&](int i) { return m[i].matched ? std::stoi(m[i].str()) : 0; };
    if (m[1].matched) {
        s.HasDate = true;
        s.Year = num(1), s.Month = num(2), s.Day = num(3);
    }
    if (m[4].matched) {
        s.HasTime = true;
        s.Hour = num(4), s.Minute = num(5), s.Second = num(6);
    }
    if (m[7].matched) {
        // Only the first three fraction digits count, padded on the right: ".5" gives 500,
        // ".123456" gives 123.
        std::string f = m[7].str().substr(0, 3);
        while (f.size() < 3) f += '0';
        s.Fraction = std::stoi(f);
    }
    if (m[8].matched) {
        // The sign is applied to the hours only; OffsetMinutes stays non-negative.
        const int sign = m[8].str() == "-" ? -1 : 1;
        s.OffsetHours = sign * num(9);
        s.OffsetMinutes = num(10);
    }
    return s;
}

std::string Format(const char* fmt, auto... args) {
    // snprintf cuts any output longer than the buffer.
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

}  // namespace

std::string FieldValueAsText(const TDAField& field) {
    if (field.IsNull()) return "";
    const std::string& text = field.AsString();
    using enum TFieldType;
    const TFieldType t = field.DataType();
    if (t != ftDate && t != ftTime && t != ftDateTime && t != ftTimeStamp && t != ftOraTimeStamp &&
        t != ftTimeStampOffset)
        return text;
    const TStamp s = ParseStamp(text);
    // Text the pattern cannot read is returned unchanged.
    if (!s.HasDate && !s.HasTime) return text;
    switch (t) {
        case ftDate: return Format("%.4d-%.2d-%.2d", s.Year, s.Month, s.Day);
        case ftTime: return Format("%.2d:%.2d:%.2d", s.Hour, s.Minute, s.Second);
        case ftDateTime:
            return Format("%.4d-%.2d-%.2d %.2d:%.2d:%.2d", s.Year, s.Month, s.Day, s.Hour, s.Minute, s.Second);
        case ftTimeStampOffset:
            return Format("%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%d %.2d:%.2d", s.Year, s.Month, s.Day, s.Hour, s.Minute,
                          s.Second, s.Fraction, s.OffsetHours, s.OffsetMinutes);
        // ftTimeStamp and ftOraTimeStamp land here: date, time and the millisecond fraction,
        // without an offset.
        default:
            return Format("%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%d", s.Year, s.Month, s.Day, s.Hour, s.Minute, s.Second,
                          s.Fraction);
    }
}

std::string MakeParamName(const std::string& fieldName) {
    static const std::string special = ".-:\"\\?|`~!@#$%^&*()[]<>'";
    std::string s;
    for (char c : fieldName) {
        if (c == ' ' || special.find(c) != std::string::npos) s += '_';
        else if (c != '\n' && c != '\r') s += c;
    }
    // Everything from the first "/" on is dropped, after the other characters have been replaced.
    if (size_t p = s.find('/'); p != std::string::npos) s.resize(p);
    s = "p_" + s;
    // Example: "Order Date" becomes "p_Order_Date_0". The body is cut to 28 characters before "_0"
    // is added, so a name has at most 30.
    if (s.size() > 28) s.resize(28);
    return s + "_0";
}

std::string FormatDuration(int64_t ms) {
    const int64_t hours = ms / 3600000;
    const int64_t rest = ms % 3600000;
    const int64_t minutes = rest / 60000;
    // Example: 3,725,400 ms gives 1 hour, 2 minutes and 5.4 seconds, rounded to 5, so "01:02:05".
    const int64_t seconds = static_cast<int64_t>(std::llround((rest % 60000) / 1000.0));
    return Format("%.2lld:%.2lld:%.2lld", static_cast<long long>(hours), static_cast<long long>(minutes),
                  static_cast<long long>(seconds));
}

double EstimateRemaining(double done, double total, double elapsed) {
    if (done == 0 || total == 0) return 0;
    // The elapsed time is scaled up by the share done and the elapsed part removed: 25 of 100 done
    // after 30 gives 120 - 30 = 90. Zero done or zero total gives 0.
    return elapsed / (done / total) - elapsed;
}

std::string ExpandDatePlaceholders(const std::string& text, const std::tm& when) {
    // Text without "#" skips formatting every part.
    if (!ContainsText(text, "#")) return text;
    const std::pair<const char*, std::string> parts[] = {
        {"#yyyy#", Format("%.4d", when.tm_year + 1900)}, {"#mm#", Format("%.2d", when.tm_mon + 1)},
        {"#dd#", Format("%.2d", when.tm_mday)},          {"#hh#", Format("%.2d", when.tm_hour)},
        {"#mi#", Format("%.2d", when.tm_min)},           {"#ss#", Format("%.2d", when.tm_sec)}};
    std::string out = text;
    for (const auto& [tag, value] : parts) {
        const std::string lowTag = tag;
        // Each search lowercases the current text so tags match in any case, and it resumes after
        // the inserted value.
        for (size_t p = LowerText(out).find(lowTag); p != std::string::npos;
             p = LowerText(out).find(lowTag, p + value.size()))
            out.replace(p, lowTag.size(), value);
    }
    return out;
}

std::string ExpandDatePlaceholders(const std::string& text) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills a local struct instead of sharing a static one.
    localtime_r(&now, &local);
    return ExpandDatePlaceholders(text, local);
}
