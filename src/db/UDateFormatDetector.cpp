// The format table and its compiled expressions. Patterns are compiled in
// UTF-8 mode (JIT where available) the first time any detector is created.
// Matching runs on the trimmed, upper-cased and unquoted text, so the letter
// elements of the patterns are written in upper case.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "db/UDateFormatDetector.h"

#include "db/UParseText.h"

#include <pcre2.h>

#include <stdexcept>

namespace {

// Building blocks for BuildPattern; each parenthesised group is a capture, though Detect only
// reads whether the whole text matched.
const char* const YEAR_4_REG = "(\\d{4})";
const char* const YEAR_2_REG = "(\\d{2})";
// The _2 variants need a leading zero for one-digit values; compact formats use them so that a run
// of digits splits at fixed widths, e.g. "20240105" as 2024, 01, 05.
const char* const MONTH_D_REG = "(1[0-2]|0?[0-9])";
const char* const MONTH_D_2_REG = "(1[0-2]|0[0-9])";
const char* const DAY_REG = "([1|2][0-9]|3[0-1]|0?[0-9])";
const char* const DAY_2_REG = "([1|2][0-9]|3[0-1]|0[0-9])";
// Any run, possibly empty, without digits, whitespace, hyphens or backslashes, so month words of
// any spelling or language pass.
const char* const MONTH_W_REG = "([^\\d\\s\\-\\\\]*)";
const char* const DAY_W_REG = "\\w{3}";
const char* const HOUR_REG = "(2[0-4]|1[0-9]|0?[0-9])";
const char* const MINUTE_REG = "([0-5]?[0-9])";
const char* const SECOND_REG = "(0?[0-9]|[1-5][0-9])";
// Any run of non-digit, non-space characters, so local designators pass as well as AM and PM.
const char* const AMPM_REG = "([^\\d\\s]*)";

// Order matters: Detect reports the first row whose pattern matches, so "12/01/2024", which fits
// both "mm/dd/yyyy" and "dd/mm/yyyy", is reported as the former. "ISODate" and the "Excel ..."
// rows are names rather than element strings and take their patterns from IrregularPattern.
const char* const FORMATS[] = {
    "dd/mon/yyyy:hh24:mi:ss TZR",
    "mon dd yyyy hh:miAM",
    "mm/dd/yyyy",
    "yyyy.mm.dd",
    "dd/mm/yyyy",
    "dd.mm.yyyy",
    "dd-mm-yyyy",
    "dd mon yyyy",
    "mon dd, yyyy",
    "hh24:mi:ss",
    "mon dd yyyy hh:mi:ss:fffAM",
    "mm-dd-yyyy",
    "yyyy/mm/dd",
    "yyyymmdd",
    "yyyymmddhh24miss",
    "dd mon yyyy hh24:mi:ss:fff",
    "hh24:mi:ss:fff",
    "hh24:mi:ss AM",
    "yyyy-mm-dd hh24:mi:ss",
    "yyyy-mm-dd hh24:mi",
    "yyyymmdd hh24:mi:ss",
    "yyyy-mm-dd hh24:mi:ss.f",
    "yyyy-mm-dd hh24:mi:ss.ff",
    "yyyy-mm-dd hh24:mi:ss.fff",
    "yyyy-mm-ddThh24:mi:ss.fff",
    "yyyy.mm.dd hh24:mi:ss.fff",
    "yyyy mm dd hh24:mi:ss",
    "mm/dd/yy",
    "yy.mm.dd",
    "dd/mm/yy",
    "dd.mm.yy",
    "dd-mm-yy",
    "dd mon yy",
    "mon dd, yy",
    "mm-dd-yy",
    "yy/mm/dd",
    "yymmdd",
    "yyyymm",
    "yyyy-mm",
    "mm/dd/yy hh:mi:ss AM",
    "yyyy-mm-dd",
    "dd/mm/yyyy hh24:mi:ss",
    "mm.dd.yyyy hh24.mi.ss",
    "yyyy/mm/dd hh24:mi",
    "dd/mm/yyyy hh24:mi",
    "dd-mon-yy",
    "yyyy/mm/dd AM hh:mi:ss",
    "yyyy-mm-dd AM hh:mi:ss",
    "yyyy-mm-dd-hh24.mi.ss.ffffff",
    "yyyy-mm-dd hh24:mi:ss.ffffff",
    "yyyy-mm-dd hh24:mi:ss.fffffff",
    "yyyy-mm-dd hh24:mi:ss.fffffffff",
    "yyyy-mm-dd hh24:mi:ss.fffffff TZR",
    "yyyy-mm-dd hh24:mi:ss.ffffffTZR",
    "dy, dd mon yyyy",
    "dy, dd mon yyyy hh24:mi:ss TZR",
    "dy mon dd yyyy hh24:mi:ss GMTTZR",
    "dy mon dd hh24:mi:ss TZR yyyy",
    "ISODate",
    "yyyy-mm-dd hh24:mi:ssTZR",
    "yyyy-mm-dd hh24:mi:ssZ",
    "yyyy-mm-ddThh24:mi:ssZ",
    "yyyy-mm-ddThh24:mi:ss.fffZ",
    "yyyy-mm-ddThh24:mi:ss.ffffffZ",
    "yyyy-mm-ddThh24:mi:ss.ffffff",
    "yyyy-mm-ddThh24:mi:ss",
    "yyyy-mm-ddThh24:mi:ssTZR",
    "yyyy-mm-ddThh24:mi:ss.fffTZR",
    "dd.mm.yyyy.",
    "dd.mm.yyyy. hh24:mi:ss",
    "dd.mm.yyyy hh24:mi:ss",
    "yyyy/mm/dd hh24:mi:ss",
    "mm/dd/yy hh24:mi:ss",
    "dd-mm-yy hh24:mi",
    "mm/dd/yyyy hh:mi:ss AM",
    "dd/mm/yyyy hh:mi:ss AM",
    "mm/dd/yy hh:mi AM",
    "dd/mm/yyyy hh24.mi",
    "yyyy_mm_dd_hh24:mi:ss",
    "yyyy_mm_dd hh24:mi:ss",
    "yyyy_mm_dd hh24_mi_ss",
    "yyyy:mm:dd",
    "yyyy:mm:dd hh24:mi:ss",
    "yyyy:mm:dd hh24:mi:ssTZR",
    "yyyy-mm-dd hh24:mi:ss UTC",
    "Excel Time",
    "Excel Date",
    "Excel DateTime",
};

// Spreadsheet serials as text: a fraction alone after "0.", a whole day count of one to five
// digits, or a day count followed by a fraction.
const char* const EXCEL_TIME_REG = "^0\\.(\\d*)$";
const char* const EXCEL_DATE_REG = "^(\\d{1,5})$";
const char* const EXCEL_DATETIME_REG = "^(\\d{1,5})\\.(\\d*)$";

// Formats that get the fixed two-digit month and day expressions.
bool IsCompactFormat(const std::string& format) {
    return format == "yyyymmdd" || format == "yyyymmddhh24miss" || format == "yyyymmdd hh24:mi:ss" ||
           format == "yymmdd" || format == "yyyymm" || format == "yyyy-mm";
}

// Hand-written expressions for formats that are not built element by element; an empty result
// sends BuildPattern on to its element scan.
std::string IrregularPattern(const std::string& format) {
    if (format == "yyyy.mm.dd hh24:mi:ss.fff")
        return std::string("^") + YEAR_4_REG + "." + MONTH_D_REG + "." + DAY_REG + "\\s+" + HOUR_REG + ":" +
               MINUTE_REG + ":" + SECOND_REG + "\\.(\\d{3})$";
    // Not anchored at the end, so any text that begins with ISODATE after upper-casing matches.
    if (format == "ISODate") return "^ISODATE";
    if (format == "Excel Time") return EXCEL_TIME_REG;
    if (format == "Excel Date") return EXCEL_DATE_REG;
    if (format == "Excel DateTime") return EXCEL_DATETIME_REG;
    return "";
}

// Throws with the library's message on a bad pattern; the result of JIT compilation is ignored, so
// matching falls back to the interpreter where JIT is unavailable.
pcre2_code* Compile(const std::string& pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF, &error,
                                     &offset, nullptr);
    if (!code) {
        PCRE2_UCHAR buffer[256];
        pcre2_get_error_message(error, buffer, sizeof buffer);
        throw std::runtime_error("TDateFormatDetector.Compile Error " + pattern + ": " +
                                 reinterpret_cast<const char*>(buffer));
    }
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    return code;
}

// One format with its expression; Code belongs to the table and is freed in its destructor.
struct TRow {
    std::string Format;
    std::string Pattern;
    pcre2_code* Code;
};

// Formats repeats the format texts in row order for TDateFormatDetector::Formats; the three Excel
// codes are kept apart so that Detect can retry them on the raw text.
struct TTable {
    std::vector<TRow> Rows;
    std::vector<std::string> Formats;
    pcre2_code* ExcelDateTime;
    pcre2_code* ExcelDate;
    pcre2_code* ExcelTime;

    // An unknown element or a bad pattern throws here, out of the first Table() call.
    TTable() {
        for (const char* f : FORMATS) {
            std::string pattern = TDateFormatDetector::BuildPattern(f);
            Rows.push_back({f, pattern, Compile(pattern)});
            Formats.push_back(f);
        }
        ExcelDateTime = Compile(EXCEL_DATETIME_REG);
        ExcelDate = Compile(EXCEL_DATE_REG);
        ExcelTime = Compile(EXCEL_TIME_REG);
    }
    ~TTable() {
        for (TRow& r : Rows) pcre2_code_free(r.Code);
        pcre2_code_free(ExcelDateTime);
        pcre2_code_free(ExcelDate);
        pcre2_code_free(ExcelTime);
    }
};

// A function-local static is initialised once even under concurrent first calls; if the
// constructor throws, a later call tries again.
const TTable& Table() {
    static const TTable table;
    return table;
}

// A subject that is not valid UTF-8 matches no pattern; once the first match
// has validated the subject, the later ones skip the check.
bool Matches(const pcre2_code* code, const std::string& text, pcre2_match_data* match, bool& checked) {
    // The UTF check is skipped only after an earlier call has proved the same text valid.
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                         checked ? PCRE2_NO_UTF_CHECK : 0, match, nullptr);
    // A UTF-8 validity error leaves checked false, which Detect reads as a signal to stop trying.
    if (rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21) return false;
    checked = true;
    return rc >= 0;
}

}  // namespace

// Scans the format left to right, turning each element into its expression; longer elements are
// tried before their prefixes ("yyyy" before "yy", "hh24" before "hh", "TZR" before the literal
// T). Example: "dd-mm-yy" becomes ^, DAY_REG, -, MONTH_D_REG, -, YEAR_2_REG, $.
std::string TDateFormatDetector::BuildPattern(const std::string& format) {
    std::string irregular = IrregularPattern(format);
    if (!irregular.empty()) return irregular;
    const bool compact = IsCompactFormat(format);
    std::string p = "^";
    size_t i = 0;
    // True when the element starts at i; compare clamps the length at the end of the format, so a
    // short tail simply fails.
    auto at = [&](const char* element) {
        return format.compare(i, std::char_traits<char>::length(element), element) == 0;
    };
    while (i < format.size()) {
        if (at("yyyy")) {
            p += YEAR_4_REG;
            i += 4;
        } else if (at("yy")) {
            p += YEAR_2_REG;
            i += 2;
        } else if (at("mon")) {
            p += MONTH_W_REG;
            i += 3;
        } else if (at("mm")) {
            p += compact ? MONTH_D_2_REG : MONTH_D_REG;
            i += 2;
        } else if (at("mi")) {
            p += MINUTE_REG;
            i += 2;
        } else if (at("dd")) {
            p += compact ? DAY_2_REG : DAY_REG;
            i += 2;
        } else if (at("dy")) {
            p += DAY_W_REG;
            i += 2;
        } else if (at("hh24")) {
            p += HOUR_REG;
            i += 4;
        } else if (at("hh")) {
            p += HOUR_REG;
            i += 2;
        } else if (at("ss")) {
            p += SECOND_REG;
            i += 2;
        } else if (format[i] == 'f') {
            size_t n = 0;
            while (i + n < format.size() && format[i + n] == 'f') ++n;
            p += n == 1 ? "(\\d)" : "(\\d{" + std::to_string(n) + "})";
            i += n;
        } else if (at("AM")) {
            p += AMPM_REG;
            i += 2;
        } else if (at("TZR")) {
            // An optional sign, the hour, an optional colon and an optional minute group, so
            // "+05:30" and "0530" both fit.
            p += std::string("[+|-]?") + HOUR_REG + ":?" + MINUTE_REG + "?";
            i += 3;
        } else if (at("GMT")) {
            p += "(GMT)";
            i += 3;
        } else if (at("UTC")) {
            p += "(UTC)";
            i += 3;
        } else if (format[i] == ' ') {
            while (i < format.size() && format[i] == ' ') ++i;
            p += "\\s+";
        } else if (format[i] == '.') {
            p += "\\.";
            ++i;
        } else if (std::string_view("TZ/-:_,").find(format[i]) != std::string_view::npos) {
            p += format[i];
            ++i;
        } else {
            // Elements are case-sensitive, so an upper-case "YYYY", for example, ends here.
            throw std::runtime_error("TDateFormatDetector.BuildPattern Error unknown element in " + format);
        }
    }
    return p + "$";
}

const std::vector<std::string>& TDateFormatDetector::Formats() { return Table().Formats; }

// Linear search over the compiled table, which this call builds if no earlier call has.
std::string TDateFormatDetector::PatternOf(const std::string& format) {
    for (const TRow& r : Table().Rows)
        if (r.Format == format) return r.Pattern;
    return "";
}

// Touches the table so that compile errors surface at construction; one ovector pair is enough
// because only success is read.
TDateFormatDetector::TDateFormatDetector() {
    Table();
    FMatch = pcre2_match_data_create(1, nullptr);
    if (!FMatch) throw std::bad_alloc();
}

TDateFormatDetector::~TDateFormatDetector() { pcre2_match_data_free(FMatch); }

// The rows see the trimmed, upper-cased text passed through Unquote for double and then single
// quotes, e.g. "12/31/2024" gives "mm/dd/yyyy". If that text is not valid UTF-8, the first match
// reports it and the loop stops. The Excel expressions are then retried on the raw text with a
// fresh check, each one only while that text has proved valid.
std::string TDateFormatDetector::Detect(const std::string& text) {
    const TTable& table = Table();
    std::string s = parsetext::Unquote(parsetext::Unquote(parsetext::Upper(parsetext::Trim(text)), '"'), '\'');
    bool checked = false;
    for (const TRow& r : table.Rows) {
        if (Matches(r.Code, s, FMatch, checked)) return r.Format;
        // checked stays false only when the text failed UTF-8 validation, and then no later row
        // can match.
        if (!checked) break;
    }
    checked = false;
    if (Matches(table.ExcelDateTime, text, FMatch, checked)) return "Excel DateTime";
    if (checked && Matches(table.ExcelDate, text, FMatch, checked)) return "Excel Date";
    if (checked && Matches(table.ExcelTime, text, FMatch, checked)) return "Excel Time";
    return CannotDetect;
}
