// Oracle masks and value preparation.
#include "db/UOracleDateFormatParser.h"

#include <cstring>

#include "db/UParseText.h"

#include <cstdio>
#include <iterator>
#include <string_view>

using namespace parsetext;

// HandleSpecialFormat compares FCurrentFormat with these same literals using ==, so both lists
// must match character for character.
void TOracleDateFormatParser::InitSpecialFormats() {
    FSpecialFormats = {"yyyy-mm-dd hh24:mi:ss.fffffff", "yyyy-mm-dd hh24:mi:ss.fffffff TZR"};
}

void TOracleDateFormatParser::HandleSpecialFormat() {
    // Fractions of seven digits are cut to six; values with six or fewer
    // fraction digits (or none) and zones not set off by a blank stay as
    // they are, so that no second or zone is lost.
    size_t dot = FCurrentValue.find('.');
    if (dot == std::string::npos) return;
    if (FCurrentFormat == "yyyy-mm-dd hh24:mi:ss.fffffff") {
        // The fraction runs to the end of the value here, so size - dot - 1 counts its digits;
        // with seven digits, one pop_back leaves six.
        if (FCurrentValue.size() - dot - 1 > 6) FCurrentValue.pop_back();
    } else if (FCurrentFormat == "yyyy-mm-dd hh24:mi:ss.fffffff TZR") {
        // The search starts at the dot, so the blank between date and time, which lies before the
        // dot, is not taken as the start of the zone.
        size_t blank = FCurrentValue.find(' ', dot);
        if (blank == std::string::npos || blank - dot - 1 <= 6) return;
        // The value is rebuilt from the text before the dot, the dot, the first six fraction
        // digits, one blank and the zone after the old blank; any further digits are dropped.
        FCurrentValue = FCurrentValue.substr(0, dot) + "." + FCurrentValue.substr(dot + 1, 6) + " " +
                        FCurrentValue.substr(blank + 1);
    }
}

// EqualsNoCase(Trim(v), "sysdate") without copying v.
static bool IsSysdateWord(const std::string& v) {
    size_t b = 0, e = v.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (b < e && blank(v[b])) ++b;
    while (e > b && blank(v[e - 1])) --e;
    // The length test runs first, so substr(b, 7) is taken only when exactly seven characters
    // remain: " SysDate " passes and "sysdates" does not.
    return e - b == 7 && EqualsNoCase(std::string_view(v).substr(b, 7), "sysdate");
}

// "+0100" as "+01:00": the mask reads the zone as TZH:TZM. The last sign
// followed by exactly four digits is taken as the offset.
static std::string ColonInZoneOffset(const std::string& v) {
    // The scan runs from the end, so the last qualifying sign wins over earlier hyphens; i-- > 0
    // lets the unsigned index reach 0 without wrapping.
    for (size_t i = v.size(); i-- > 0;) {
        if ((v[i] != '+' && v[i] != '-') || i + 5 > v.size()) continue;
        bool digits = true;
        for (size_t k = i + 1; k < i + 5; ++k) digits = digits && v[k] >= '0' && v[k] <= '9';
        // A fifth digit means the number is longer than hhmm, so that sign is skipped. For
        // "10:30:00+0100" the sign is at 8, and the result is "10:30:00+01" + ":" + "00".
        if (!digits || (i + 5 < v.size() && v[i + 5] >= '0' && v[i + 5] <= '9')) continue;
        return v.substr(0, i + 3) + ":" + v.substr(i + 3);
    }
    return v;
}

// Works as a four-slot cache. A format seen before is returned from its slot, and a new one takes
// the next slot in turn, so the fifth distinct format overwrites slot 0 (4 % 4). A returned
// reference lasts only until another new format is analysed.
const TOracleDateFormatParser::TFormatTraits& TOracleDateFormatParser::TraitsOf(const std::string& format) {
    for (const TFormatTraits& t : FTraits)
        if (t.Known && t.Format == format) return t;
    TFormatTraits& t = FTraits[FNextTraits++ % std::size(FTraits)];
    t.Format = format;
    t.AmPm = Contains(format, "AM");
    t.Month = Contains(Upper(format), "MON");
    t.IsoDate = Contains(format, "ISODate");
    t.ZoneWithColon = Contains(Upper(GetMask(format)), "TZH:TZM");
    t.Known = true;
    return t;
}

void TOracleDateFormatParser::PrepareValue() {
    // Traits are looked up once per value. A format enters AmPmFormats or MonthFormats the first
    // time one of its values holds a local word. After that, every value of that format is
    // translated without asking the translator again; insert().second is always true there,
    // because count() was zero.
    const TFormatTraits& traits = TraitsOf(FCurrentFormat);
    // Only formats with the trait ever enter the sets.
    if (traits.AmPm && (AmPmFormats.count(FCurrentFormat) ||
                        (Translator.HasLocalAmPm(FCurrentValue) && AmPmFormats.insert(FCurrentFormat).second)))
        FCurrentValue = Translator.ReplaceLocalAmPm(FCurrentValue);
    if (traits.Month && (MonthFormats.count(FCurrentFormat) ||
                         (Translator.HasLocalMonth(FCurrentValue) && MonthFormats.insert(FCurrentFormat).second)))
        FCurrentValue = Translator.ReplaceLocalMonths(FCurrentValue);
    if (traits.IsoDate) {
        // Searching an upper-cased copy finds any case of the wrapper. ASCII upper-casing keeps
        // every position, and 9 is the length of ISODATE(".
        size_t open = Upper(FCurrentValue).find("ISODATE(\"");
        if (open != std::string::npos) {
            size_t start = open + 9;
            size_t close = FCurrentValue.find("\")", start);
            if (close != std::string::npos) FCurrentValue = FCurrentValue.substr(start, close - start);
        }
        // The mask reads the zone with TZH:TZM, which takes no "Z".
        if (!FCurrentValue.empty() && (FCurrentValue.back() == 'Z' || FCurrentValue.back() == 'z'))
            FCurrentValue = FCurrentValue.substr(0, FCurrentValue.size() - 1) + "+00:00";
    }
    // This runs after the ISO step. The "+00:00" that step writes already has a colon, so
    // ColonInZoneOffset leaves it as it is.
    if (traits.ZoneWithColon) FCurrentValue = ColonInZoneOffset(FCurrentValue);
    if (IsSysdateWord(FCurrentValue)) {
        // The test looks at FCurrentMask, not the format. Spreadsheet masks go through SqlMask
        // first, which gives them a plain layout that FormatSysdate can write.
        const bool spreadsheet = ContainsNoCase(FCurrentMask, "EXCEL");
        FCurrentValue = FormatSysdate(spreadsheet ? SqlMask(FCurrentMask) : FCurrentMask, std::time(nullptr));
    }
}

std::string TOracleDateFormatParser::ConvertFormat(const std::string& format) {
    std::string r = ReplaceAll(format, "TZR", "TZH:TZM");
    // The loop counts down from 12 so the longest run of f is replaced whole: "fffffff" becomes
    // "FF7", whereas counting up would turn each f into FF1.
    for (int n = 12; n >= 1; --n) r = ReplaceAll(r, std::string(n, 'f'), "FF" + std::to_string(n));
    // TZ and Time are lower-cased so the T quoting below skips them; the final Upper makes them
    // upper case again.
    r = ReplaceAll(r, "TZ", "tz");
    r = ReplaceAll(r, "Time", "time");
    if (format != "CANNOT DETECT") {
        r = ReplaceAll(r, "T", "\"T\"");
        r = ReplaceAll(r, "\"\"T\"\"", "\"T\"");
        // The database knows no GM, U or C element and no "_" separator:
        // those are literal text.
        r = ReplaceAll(r, "GM\"T\"", "\"GMT\"");
        r = ReplaceAll(r, "U\"T\"C", "\"UTC\"");
        r = ReplaceAll(r, "_", "\"_\"");
        // A literal that was already quoted ends up with doubled quotes. Each pass strips one
        // pair, so the 7-character ""GMT"" yields the 5 characters "GMT" taken from offset 1.
        for (const char* literal : {"\"\"GMT\"\"", "\"\"UTC\"\"", "\"\"_\"\""})
            r = ReplaceAll(r, literal, std::string(literal + 1, std::strlen(literal) - 2));
    }
    if (EndsWith(r, "Z")) r = ReplaceAll(r, "Z", "\"Z\"");
    return Upper(r);
}

std::string TOracleDateFormatParser::SqlMask(const std::string& mask) {
    std::string m = mask;
    if (!Contains(Upper(m), "EXCEL")) m = GetMask(m);
    // DATETIME is replaced before DATE because "EXCEL DATE" is a prefix of "EXCEL DATETIME"; the
    // reverse order would give "YYYY-MM-DDTIME".
    m = ReplaceAllNoCase(m, "EXCEL DATETIME", "YYYY-MM-DD HH24:MI:SS");
    m = ReplaceAllNoCase(m, "EXCEL DATE", "YYYY-MM-DD");
    return ReplaceAllNoCase(m, "EXCEL TIME", "HH24:MI:SS");
}

std::string TOracleDateFormatParser::ToSqlExpression(const std::string& mask, TDateFieldType fieldType) {
    const std::string m = SqlMask(mask);
    const std::string dateMask = "YYYY-MM-DD HH24:MI:SS";
    const std::string stampMask = "YYYY-MM-DD HH24:MI:SS.FF6";
    // For masks without a zone, a mask with fractions for a non-timestamp field is parsed as a
    // timestamp and rewritten with the second-precision dateMask, which drops the fraction. Any
    // other such mask is returned bare.
    if (!Contains(m, "TZH:TZM")) {
        if (Contains(m, "FF") && fieldType != dftTimeStamp)
            return "TO_DATE(to_char(TO_TIMESTAMP(ParamName,'" + m + "'),'" + dateMask + "'),'" + dateMask + "')";
        return m;
    }
    // A zoned mask stays bare only for offset fields. Timestamp fields go through stampMask (six
    // fraction digits, no zone), and all other fields go through dateMask.
    if (fieldType == dftTimeStampOffset) return m;
    if (fieldType == dftTimeStamp)
        return "TO_TIMESTAMP(to_char(TO_TIMESTAMP_TZ(ParamName,'" + m + "'),'" + stampMask + "'),'" + stampMask + "')";
    return "TO_DATE(to_char(TO_TIMESTAMP_TZ(ParamName,'" + m + "'),'" + dateMask + "'),'" + dateMask + "')";
}

namespace {

const char* const MonthNames[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const char* const DayNames[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

std::string Pad(long value, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*ld", width, value);
    return buf;
}

}  // namespace

// The mask is first reduced as the date-time formatter expects it ("MI" and
// "mi" become "NN", "24" goes, "FF6" becomes six quoted zeros); the elements
// are then written case-insensitively: YYYY, YY, MON, MM, DD, DY, HH (12-hour
// when the mask has AM or PM), NN, SS, AM/PM, FFn (n zeros), TZH, TZM and
// double-quoted literals; any other character stands for itself.
std::string TOracleDateFormatParser::FormatSysdate(const std::string& mask, std::time_t now) {
    std::string m = mask.empty() ? "YYYY-MM-DD HH:NN:SS" : mask;
    // MI becomes NN because the loop has no MI element and would copy it as text; only the
    // all-upper and all-lower spellings are caught.
    m = ReplaceAll(m, "MI", "NN");
    m = ReplaceAll(m, "mi", "NN");
    // Dropping 24 turns HH24 into HH, which stays 24-hour unless the mask contains AM or PM.
    m = ReplaceAll(m, "24", "");
    m = ReplaceAll(m, "FF6", "\"000000\"");
    std::tm t{};
    localtime_r(&now, &t);
    const std::string upper = Upper(m);
    const bool twelveHour = Contains(upper, "AM") || Contains(upper, "PM");
    std::string r;
    size_t i = 0;
    auto at = [&](const char* element) {
        return upper.compare(i, std::char_traits<char>::length(element), element) == 0;
    };
    while (i < m.size()) {
        if (m[i] == '"') {
            size_t close = m.find('"', i + 1);
            if (close == std::string::npos) close = m.size();
            r += m.substr(i + 1, close - i - 1);
            i = close + 1;
        } else if (at("YYYY")) {
            r += Pad(t.tm_year + 1900, 4);
            i += 4;
        } else if (at("YY")) {
            r += Pad((t.tm_year + 1900) % 100, 2);
            i += 2;
        } else if (at("MON")) {
            r += MonthNames[t.tm_mon];
            i += 3;
        } else if (at("MM")) {
            r += Pad(t.tm_mon + 1, 2);
            i += 2;
        } else if (at("DD")) {
            r += Pad(t.tm_mday, 2);
            i += 2;
        } else if (at("DY")) {
            r += DayNames[t.tm_wday];
            i += 2;
        } else if (at("HH")) {
            // In 12-hour mode, hour 0 is written as 12 and hour 13 as 01.
            int h = twelveHour ? (t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12) : t.tm_hour;
            r += Pad(h, 2);
            i += 2;
        } else if (at("NN")) {
            r += Pad(t.tm_min, 2);
            i += 2;
        } else if (at("SS")) {
            r += Pad(t.tm_sec, 2);
            i += 2;
        } else if (at("AM") || at("PM")) {
            r += t.tm_hour < 12 ? "AM" : "PM";
            i += 2;
        } else if (at("FF") && i + 2 < m.size() && m[i + 2] >= '1' && m[i + 2] <= '9') {
            r += std::string(m[i + 2] - '0', '0');
            i += 3;
        } else if (at("TZH") || at("TZM")) {
            // tm_gmtoff is in seconds east of UTC. For -19800, TZH writes "-05" and TZM writes
            // 19800 / 60 % 60 = 30, with no sign.
            long offset = t.tm_gmtoff;
            long absOffset = offset < 0 ? -offset : offset;
            r += at("TZH") ? std::string(offset < 0 ? "-" : "+") + Pad(absOffset / 3600, 2)
                           : Pad(absOffset / 60 % 60, 2);
            i += 3;
        } else {
            r += m[i];
            ++i;
        }
    }
    return r;
}
