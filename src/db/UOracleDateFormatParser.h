// The date format parser for Oracle destinations: Oracle format masks, value
// preparation (locale designators and month names into English, ISO date
// wrappers, "sysdate", fractions cut to what the database accepts) and the
// TO_DATE / TO_TIMESTAMP / TO_TIMESTAMP_TZ expressions around a parameter,
// whose place is marked by "ParamName".
#pragma once

#include "db/UDateFormatParser.h"

#include <ctime>

class TOracleDateFormatParser : public TDateFormatParser {
public:
    BM_CLASS_NAME(TOracleDateFormatParser)

    TOracleDateFormatParser() = default;
    explicit TOracleDateFormatParser(const TLocaleFormatSettings& settings) : TDateFormatParser(settings) {}

    void InitSpecialFormats() override;
    void HandleSpecialFormat() override;
    void PrepareValue() override;
    std::string ConvertFormat(const std::string& format) override;
    std::string ToSqlExpression(const std::string& mask, TDateFieldType fieldType) override;

    // The Oracle mask a value is read with: the mask itself (ISO date
    // wrappers read as ISO date-times) or the layout that a spreadsheet
    // serial is prepared into.
    std::string SqlMask(const std::string& mask);
    // The local time "now" written with an Oracle mask, as "sysdate" values
    // are prepared.
    static std::string FormatSysdate(const std::string& mask, std::time_t now);

private:
    // What PrepareValue looks for in a format, worked out once per format.
    struct TFormatTraits {
        std::string Format;
        bool AmPm = false;
        bool Month = false;
        bool IsoDate = false;
        bool ZoneWithColon = false;
        bool Known = false;
    };
    const TFormatTraits& TraitsOf(const std::string& format);
    TFormatTraits FTraits[4];
    unsigned FNextTraits = 0;
};
