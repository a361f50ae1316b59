// The date format parser for DBF as a kind: DBF masks ("hh" for the hour,
// "n" for fraction digits) and the list of layouts that a DBF destination
// would reformat. DBF is only ever a source, so values pass unchanged.
#pragma once

#include "db/UDateFormatParser.h"

class TDBFDateFormatParser : public TDateFormatParser {
public:
    BM_CLASS_NAME(TDBFDateFormatParser)

    TDBFDateFormatParser() = default;
    explicit TDBFDateFormatParser(const TLocaleFormatSettings& settings) : TDateFormatParser(settings) {}

    void InitSpecialFormats() override;
    std::string ConvertFormat(const std::string& format) override;
};
