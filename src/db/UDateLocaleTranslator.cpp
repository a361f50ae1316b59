// Locale word translation for date values.
#include "db/UDateLocaleTranslator.h"

#include "db/UParseText.h"

// Delegates so that both lists come from the current locale settings.
TDateLocaleTranslator::TDateLocaleTranslator() : TDateLocaleTranslator(TLocaleFormatSettings::Current()) {}

// FLocalAmPm always holds two entries, which ReplaceLocalAmPm indexes as [0] and [1].
TDateLocaleTranslator::TDateLocaleTranslator(const TLocaleFormatSettings& settings)
    : FLocalAmPm{settings.AmDesignator, settings.PmDesignator},
      FLocalMonths(settings.ShortMonthNames.begin(), settings.ShortMonthNames.end()) {}

// Lower case and index-aligned with the local short month names.
const std::vector<std::string>& TDateLocaleTranslator::EnglishMonths() {
    static const std::vector<std::string> names{"jan", "feb", "mar", "apr", "may", "jun",
                                                "jul", "aug", "sep", "oct", "nov", "dec"};
    return names;
}

bool TDateLocaleTranslator::HasLocalAmPm(const std::string& text) const {
    for (const std::string& d : FLocalAmPm)
        if (!d.empty() && parsetext::Contains(text, d)) return true;
    return false;
}

// AM is replaced before PM, at most one occurrence of each.
std::string TDateLocaleTranslator::ReplaceLocalAmPm(const std::string& text) const {
    std::string r = text;
    if (!FLocalAmPm[0].empty()) r = parsetext::ReplaceFirst(r, FLocalAmPm[0], "AM");
    if (!FLocalAmPm[1].empty()) r = parsetext::ReplaceFirst(r, FLocalAmPm[1], "PM");
    return r;
}

bool TDateLocaleTranslator::HasLocalMonth(const std::string& text) const {
    for (const std::string& m : FLocalMonths)
        if (!m.empty() && parsetext::Contains(text, m)) return true;
    return false;
}

std::string TDateLocaleTranslator::ReplaceLocalMonths(const std::string& text) const {
    std::string r = text;
    const std::vector<std::string>& english = EnglishMonths();
    // The i-th local name maps to the i-th English name; each name is replaced at most once, in
    // month order.
    for (size_t i = 0; i < FLocalMonths.size(); ++i)
        if (!FLocalMonths[i].empty()) r = parsetext::ReplaceFirst(r, FLocalMonths[i], english[i]);
    return r;
}
