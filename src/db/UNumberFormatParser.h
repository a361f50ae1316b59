// Classification of number texts written in foreign conventions (decimal
// comma or trailing minus, yes/no words, hexadecimal digits, dollar amounts,
// wrapped integer literals) and their rewriting into plain number texts.
// Invariant: the decimal separator is fixed when the parser is created.
#pragma once

#include "db/ULocaleFormatSettings.h"

#include <string>

enum TNumberFormat { nfUndefined, nfNethedland, nfBoolean, nfHex, nfDollar, nfNumberInt, nfNumberLong, nfNormal };

// "nfUndefined", "nfNethedland", ...
std::string NumberFormatName(TNumberFormat format);

class TNumberFormatParser {
public:
    // The decimal separator of TLocaleFormatSettings::Current().
    TNumberFormatParser();
    explicit TNumberFormatParser(std::string decimalSeparator);

    std::string DecimalSeparator;

    // Never nfUndefined.
    TNumberFormat DetectNumberFormat(const std::string& text) const;
    // Mode "DB" prepares values for database statements, any other mode for
    // files.
    std::string NormalizeNumber(const std::string& text, TNumberFormat format, const std::string& mode) const;
};
