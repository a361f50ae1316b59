// The date format parser of a destination database kind: turns detected
// layouts into the kind's format masks, prepares each date text so that the
// database reads it with its mask, and builds the conversion expression around
// a value's parameter. This base class is the generic kind (masks are the
// formats themselves); kinds derive from it and are created by the class
// registry as "U" + kind + "DateFormatParser.T" + kind + "DateFormatParser".
// Invariants: the mask tables are built once, on first use, from the
// detector's formats in table order; a parser is used by one thread at a time.
#pragma once

#include "core/UObject.h"
#include "db/UDateFormatDetector.h"
#include "db/UDateLocaleTranslator.h"
#include "db/ULocaleFormatSettings.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// The destination column's type as far as date conversion cares.
enum TDateFieldType { dftDate, dftTime, dftDateTime, dftTimeStamp, dftTimeStampOffset, dftOther };

using TSampleRows = std::vector<std::vector<std::string>>;

class TDateFormatParser : public TObject {
public:
    BM_CLASS_NAME(TDateFormatParser)

    static constexpr const char* AutoDetect = "Auto Detect";
    static constexpr const char* DetectPerRecord = "detect per record";

    // The locale texts come from TLocaleFormatSettings::Current().
    TDateFormatParser();
    explicit TDateFormatParser(const TLocaleFormatSettings& settings);

    virtual void InitSpecialFormats();
    virtual void HandleSpecialFormat();
    virtual void PrepareValue();
    virtual std::string ConvertFormat(const std::string& format);
    virtual std::string DetectMask(const std::string& text);
    virtual std::string ToSqlExpression(const std::string& mask, TDateFieldType fieldType);

    std::string GetDefaultMask();
    // Empties the month and AM/PM caches and asks the detector.
    std::string DetectFormat(const std::string& text);
    std::string DetectColumnMask(const TSampleRows& rows, size_t column);
    std::string DetectColumnFormat(const TSampleRows& rows, size_t column);
    std::string GetMask(const std::string& format);
    // The text to bind for a value read with the mask.
    std::string PrepareDateValue(const std::string& value, const std::string& mask);

    // mask -> format, in detector table order.
    const std::vector<std::pair<std::string, std::string>>& MaskFormats();
    // "Auto Detect" followed by the masks of MaskFormats.
    const std::vector<std::string>& MaskList();
    const std::vector<std::string>& SpecialFormats();
    // The format of a listed mask (case-insensitive, first listing wins), or
    // the mask itself.
    std::string FormatOfMask(const std::string& mask);

    const std::string& CurrentMask() const { return FCurrentMask; }
    const std::string& CurrentFormat() const { return FCurrentFormat; }
    const std::string& CurrentValue() const { return FCurrentValue; }

protected:
    TDateFormatDetector Detector;
    TDateLocaleTranslator Translator;
    TLocaleFormatSettings Locale;
    std::vector<std::string> FSpecialFormats;
    std::unordered_set<std::string> MonthFormats;
    std::unordered_set<std::string> AmPmFormats;
    std::string FCurrentMask;
    std::string FCurrentFormat;
    std::string FCurrentValue;

    // Replaces FCurrentValue by the date, date-time or time that a
    // spreadsheet serial number stands for.
    void ConvertSpreadsheetValue();

private:
    void EnsureTables();
    // Sets the format of FPrepared and what it calls for.
    void ClassifyFormat(const std::string& format);

    bool FTablesBuilt = false;
    std::vector<std::pair<std::string, std::string>> FMaskFormats;
    std::unordered_map<std::string, std::string> FFormatByUpperMask;
    std::vector<std::string> FMaskList;
    std::unordered_set<std::string> FSpecialSet;
    std::string FLastMask;
    std::string FLastMaskFormat;
    // The mask of the last PrepareDateValue and what it stands for.
    struct TPreparedMask {
        std::string Mask;
        std::string Format;
        bool Known = false;
        bool PerRecord = false;
        bool Special = false;      // one of FSpecialFormats
        bool Spreadsheet = false;  // an "Excel ..." serial value
    } FPrepared;
};

// Date-time helpers on spreadsheet serial values (days since 1899-12-30, the
// time of day as the fraction).
namespace serialdate {
// Raises "'%g' is not a valid date and time" outside 0001-01-01..9999-12-31.
void CheckRange(double serial);
std::string FormatDate(double serial);      // yyyy-mm-dd
std::string FormatTime(double serial);      // hh:nn:ss
std::string FormatDateTime(double serial);  // yyyy-mm-dd hh:nn:ss
}  // namespace serialdate
