// Reads the locale texts through nl_langinfo_l on a locale object duplicated
// from the process's global locale; guards the override with a mutex.
#include "db/ULocaleFormatSettings.h"

#include <langinfo.h>
#include <locale.h>

#include <mutex>

namespace {

std::mutex GOverrideLock;
std::optional<TLocaleFormatSettings> GOverride;

}  // namespace

TLocaleFormatSettings TLocaleFormatSettings::FromProcessLocale() {
    TLocaleFormatSettings s;
    locale_t loc = duplocale(LC_GLOBAL_LOCALE);
    if (loc == static_cast<locale_t>(0))
        return s;
    static const nl_item months[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                       ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
    s.AmDesignator = nl_langinfo_l(AM_STR, loc);
    s.PmDesignator = nl_langinfo_l(PM_STR, loc);
    for (int i = 0; i < 12; ++i)
        s.ShortMonthNames[i] = nl_langinfo_l(months[i], loc);
    s.DecimalSeparator = nl_langinfo_l(RADIXCHAR, loc);
    freelocale(loc);
    return s;
}

TLocaleFormatSettings TLocaleFormatSettings::Current() {
    {
        std::lock_guard<std::mutex> guard(GOverrideLock);
        if (GOverride)
            return *GOverride;
    }
    return FromProcessLocale();
}

void TLocaleFormatSettings::SetOverride(std::optional<TLocaleFormatSettings> settings) {
    std::lock_guard<std::mutex> guard(GOverrideLock);
    GOverride = std::move(settings);
}
