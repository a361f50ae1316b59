// The generic date format parser: mask tables, detection over values and
// sample columns, value preparation with the spreadsheet serial conversion.
#include "db/UDateFormatParser.h"

#include "db/UParseText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace serialdate {

namespace {

// Smallest and largest serial the date-time type holds (0001-01-01 and the
// last moment of 9999-12-31).
constexpr double MinSerial = -693593.0;
// Exclusive upper bound: CheckRange accepts only serials below it.
constexpr double MaxSerial = 2958466.0;
constexpr long long MSecsPerDay = 86400000;
// Days from 1899-12-30 to 1970-01-01.
constexpr long long SerialEpochOffset = 25569;

// Calendar fields of a serial; Decode fills every one of them.
struct TParts {
    long long Year, Month, Day, Hour, Minute, Second;
};

// Splits the serial into whole days and rounded milliseconds, then converts the day count to a
// proleptic Gregorian date in 400-year eras of 146097 days, with each year starting in March.
// Example: serial 25569 gives z = 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, hence
// 1970-01-01.
TParts Decode(double serial) {
    CheckRange(serial);
    long long days = static_cast<long long>(std::trunc(serial));
    // The time of day is the fraction's magnitude, so -1.25 decodes to day -1 at 06:00:00.
    long long ms = std::llround(std::fabs(serial - std::trunc(serial)) * MSecsPerDay);
    // Rounding can reach a full day, e.g. a fraction of 0.9999999999 gives 86400000 ms; the excess
    // carries into the day count, away from zero.
    if (ms >= MSecsPerDay) {
        ms -= MSecsPerDay;
        days += serial < 0 ? -1 : 1;
    }
    // Civil date from days since 1970-01-01.
    long long z = days - SerialEpochOffset + 719468;
    // Floor division, so negative day counts fall into the earlier era.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    TParts p{};
    p.Day = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so 10 and 11 are January and February, which belong to the next
    // year.
    p.Month = mp < 10 ? mp + 3 : mp - 9;
    p.Year = yoe + era * 400 + (p.Month <= 2 ? 1 : 0);
    // Milliseconds are truncated to whole seconds.
    long long secs = ms / 1000;
    p.Hour = secs / 3600;
    p.Minute = secs / 60 % 60;
    p.Second = secs % 60;
    return p;
}

std::string DatePart(const TParts& p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", p.Year, p.Month, p.Day);
    return buf;
}

std::string TimePart(const TParts& p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", p.Hour, p.Minute, p.Second);
    return buf;
}

}  // namespace

// The range test is written negated so that NaN also throws.
void CheckRange(double serial) {
    if (!(serial >= MinSerial && serial < MaxSerial)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "'%g' is not a valid date and time", serial);
        throw std::runtime_error(buf);
    }
}

std::string FormatDate(double serial) { return DatePart(Decode(serial)); }
std::string FormatTime(double serial) { return TimePart(Decode(serial)); }
std::string FormatDateTime(double serial) {
    TParts p = Decode(serial);
    return DatePart(p) + " " + TimePart(p);
}

}  // namespace serialdate

namespace {

// Reads a spreadsheet serial written with the locale's decimal separator or
// with a full stop, unwrapped as the detector unwraps it; anything else is
// not a number.
double ReadSerial(const std::string& value, const std::string& decimalSeparator) {
    // The same unwrapping as Detect, without the upper-casing.
    std::string s = parsetext::Unquote(parsetext::Unquote(parsetext::Trim(value), '"'), '\'');
    // With a comma separator, "45000,5" becomes "45000.5" before parsing.
    if (!decimalSeparator.empty() && decimalSeparator != ".") s = parsetext::ReplaceAll(s, decimalSeparator, ".");
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // from_chars accepts no leading plus sign, so it is skipped here.
    if (first != last && *first == '+') ++first;
    double d = 0;
    auto [end, ec] = std::from_chars(first, last, d);
    // Rejects empty text, trailing characters, out-of-range values, infinities and NaN.
    if (s.empty() || ec != std::errc() || end != last || !std::isfinite(d))
        throw std::runtime_error("'" + value + "' is not a valid floating point value");
    return d;
}

}  // namespace

// Delegates so that the translator and the locale copy both come from the current settings.
TDateFormatParser::TDateFormatParser() : TDateFormatParser(TLocaleFormatSettings::Current()) {}

TDateFormatParser::TDateFormatParser(const TLocaleFormatSettings& settings) : Translator(settings), Locale(settings) {}

// Built lazily rather than in the constructor so that a derived kind's ConvertFormat is the one
// called. emplace keeps the first format of an upper-cased mask, which is what FormatOfMask
// returns.
void TDateFormatParser::EnsureTables() {
    if (FTablesBuilt) return;
    // The flag is set before the build, so a re-entrant call returns at once.
    FTablesBuilt = true;
    FMaskList.push_back(AutoDetect);
    for (const std::string& format : TDateFormatDetector::Formats()) {
        std::string mask = ConvertFormat(format);
        FMaskFormats.emplace_back(mask, format);
        FMaskList.push_back(mask);
        FFormatByUpperMask.emplace(parsetext::Upper(mask), format);
    }
    InitSpecialFormats();
    // FSpecialSet mirrors FSpecialFormats for the look-ups in ClassifyFormat.
    FSpecialSet.insert(FSpecialFormats.begin(), FSpecialFormats.end());
}

// Hooks that a database kind overrides; the generic kind lists no special formats and leaves
// values as they were prepared.
void TDateFormatParser::InitSpecialFormats() {}
void TDateFormatParser::HandleSpecialFormat() {}
void TDateFormatParser::PrepareValue() {}

std::string TDateFormatParser::ConvertFormat(const std::string& format) { return format; }

// Falls back to the default mask when detection fails; the comparison runs case-insensitively on
// the converted text.
std::string TDateFormatParser::DetectMask(const std::string& text) {
    std::string mask = ConvertFormat(DetectFormat(text));
    if (parsetext::Upper(mask) == "CANNOT DETECT") return GetDefaultMask();
    return mask;
}

std::string TDateFormatParser::ToSqlExpression(const std::string& mask, TDateFieldType) { return mask; }

std::string TDateFormatParser::GetDefaultMask() { return ConvertFormat("yyyy-mm-dd hh24:mi:ss"); }

// The month and AM/PM sets are kept for derived kinds; clearing them here resets them for each
// detected value.
std::string TDateFormatParser::DetectFormat(const std::string& text) {
    MonthFormats.clear();
    AmPmFormats.clear();
    return Detector.Detect(text);
}

namespace {
// Rows may be shorter than the first one; a missing cell gives nullptr.
const std::string* CellOf(const TSampleRows& rows, size_t row, size_t column) {
    return column < rows[row].size() ? &rows[row][column] : nullptr;
}
// Empty cells and N/A, in any case, are not samples.
bool IsSampleValue(const std::string* cell) { return cell && !cell->empty() && !parsetext::EqualsNoCase(*cell, "N/A"); }
}  // namespace

// The last sample value in the column decides: each sample is detected in turn and only the final
// result is kept. Bounds are checked against the first row only, and CellOf skips shorter later
// rows. With no samples, or when detection fails, the default mask is returned.
std::string TDateFormatParser::DetectColumnMask(const TSampleRows& rows, size_t column) {
    std::string result = GetDefaultMask();
    if (rows.empty() || column >= rows[0].size()) return result;
    std::string last;
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::string* cell = CellOf(rows, r, column);
        if (IsSampleValue(cell)) last = DetectFormat(*cell);
    }
    if (last.empty() || parsetext::EqualsNoCase(last, TDateFormatDetector::CannotDetect)) return result;
    return ConvertFormat(last);
}

// Works like DetectColumnMask but returns the last format itself, or the upper-case text "CANNOT
// DETECT" when there are no samples.
std::string TDateFormatParser::DetectColumnFormat(const TSampleRows& rows, size_t column) {
    std::string result = "CANNOT DETECT";
    if (rows.empty() || column >= rows[0].size()) return result;
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::string* cell = CellOf(rows, r, column);
        if (IsSampleValue(cell)) result = DetectFormat(*cell);
    }
    return result;
}

// Any format naming ISODATE, in any case, takes the ISO timestamp mask.
std::string TDateFormatParser::GetMask(const std::string& format) {
    if (parsetext::Contains(parsetext::Upper(format), "ISODATE")) return ConvertFormat("yyyy-mm-ddThh24:mi:ss.fffTZR");
    return ConvertFormat(format);
}

const std::vector<std::pair<std::string, std::string>>& TDateFormatParser::MaskFormats() {
    EnsureTables();
    return FMaskFormats;
}

const std::vector<std::string>& TDateFormatParser::MaskList() {
    EnsureTables();
    return FMaskList;
}

const std::vector<std::string>& TDateFormatParser::SpecialFormats() {
    EnsureTables();
    return FSpecialFormats;
}

// The one-entry cache answers a repeat of the last mask; an empty cached format never counts as a
// hit.
std::string TDateFormatParser::FormatOfMask(const std::string& mask) {
    EnsureTables();
    if (mask == FLastMask && !FLastMaskFormat.empty()) return FLastMaskFormat;
    auto it = FFormatByUpperMask.find(parsetext::Upper(mask));
    FLastMask = mask;
    FLastMaskFormat = it != FFormatByUpperMask.end() ? it->second : mask;
    return FLastMaskFormat;
}

// Example: "0.5" becomes 12:00:00, "25569.5" becomes 1970-01-01 12:00:00 and "25569" becomes
// 1970-01-01. The text "sysdate" is left as it is.
void TDateFormatParser::ConvertSpreadsheetValue() {
    if (parsetext::EqualsNoCase(parsetext::Trim(FCurrentValue), "sysdate")) return;
    double serial = ReadSerial(FCurrentValue, Locale.DecimalSeparator);
    // Values below 1, negative ones included, are read as a time of day only.
    if (serial < 1) {
        serialdate::CheckRange(serial);
        FCurrentValue = serialdate::FormatTime(serial);
    } else if (parsetext::Contains(FCurrentValue, ".") ||
               (!Locale.DecimalSeparator.empty() && parsetext::Contains(FCurrentValue, Locale.DecimalSeparator))) {
        FCurrentValue = serialdate::FormatDateTime(serial);
    } else {
        FCurrentValue = serialdate::FormatDate(serial);
    }
}

// Empty values are returned before any state changes. Special handling takes precedence over the
// spreadsheet conversion, and PrepareValue always runs last on FCurrentValue.
std::string TDateFormatParser::PrepareDateValue(const std::string& value, const std::string& mask) {
    if (value.empty()) return value;
    EnsureTables();
    // What a mask stands for is worked out when it differs from the last
    // one, so a column's values in a row take no look-ups.
    if (!FPrepared.Known || mask != FPrepared.Mask) {
        FPrepared.Mask = mask;
        FPrepared.PerRecord = parsetext::EqualsNoCase(mask, DetectPerRecord);
        if (!FPrepared.PerRecord) ClassifyFormat(FormatOfMask(mask));
        FPrepared.Known = true;
    }
    FCurrentMask = mask;
    FCurrentValue = value;
    // Under per-record detection the format comes from this value rather than from the mask.
    if (FPrepared.PerRecord) ClassifyFormat(DetectFormat(value));
    FCurrentFormat = FPrepared.Format;
    if (FPrepared.Special) HandleSpecialFormat();
    else if (FPrepared.Spreadsheet) ConvertSpreadsheetValue();
    PrepareValue();
    return FCurrentValue;
}

// A format can be both special and spreadsheet; PrepareDateValue then handles it only as special.
void TDateFormatParser::ClassifyFormat(const std::string& format) {
    FPrepared.Format = format;
    FPrepared.Special = FSpecialSet.count(format) > 0;
    FPrepared.Spreadsheet = format == "Excel DateTime" || format == "Excel Date" || format == "Excel Time";
}
