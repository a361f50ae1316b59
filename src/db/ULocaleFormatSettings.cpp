// Reads the locale texts through nl_langinfo_l on a locale object duplicated
// from the process's global locale, converted to UTF-8 when the locale uses
// another character set; guards the override with a mutex.
#include "db/ULocaleFormatSettings.h"
#include "platform/UHandle.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <mutex>

namespace {

// Current reads GOverride under this lock and SetOverride replaces it under it, so a reader gets
// either the old set or the new one whole, never one half-assigned.
std::mutex GOverrideLock;
std::optional<TLocaleFormatSettings> GOverride;

// The text in UTF-8; unchanged when it cannot be converted.
std::string ToUtf8(const char* text, const char* codeset) {
    // A null text becomes empty; UTF-8 and plain ASCII codesets need no conversion. The output is
    // sized at four bytes per input byte, since no input byte yields more than one four-byte UTF-8
    // character, and any iconv failure returns the input as it stands.
    std::string in = text ? text : "";
    if (in.empty() || !codeset || !*codeset || strcasecmp(codeset, "UTF-8") == 0 ||
        strcasecmp(codeset, "ANSI_X3.4-1968") == 0)
        return in;
    const TIconvHandle cd(iconv_open("UTF-8", codeset));
    if (!cd) return in;
    std::string out(in.size() * 4, '\0');
    char* src = in.data();
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    size_t rc = iconv(cd.get(), &src, &srcLeft, &dst, &dstLeft);
    if (rc == static_cast<size_t>(-1)) return in;
    out.resize(out.size() - dstLeft);
    return out;
}

}  // namespace

TLocaleFormatSettings TLocaleFormatSettings::FromProcessLocale() {
    TLocaleFormatSettings s;
    // A copy of the global locale is queried and freed at the end; if duplocale fails, the
    // built-in English defaults are returned.
    locale_t loc = duplocale(LC_GLOBAL_LOCALE);
    if (loc == static_cast<locale_t>(0)) return s;
    static const nl_item months[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                       ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
    // Copied into a string because a later nl_langinfo_l call may overwrite the text the returned
    // pointer shows.
    const std::string timeCodeset = nl_langinfo_l(CODESET, loc);
    s.AmDesignator = ToUtf8(nl_langinfo_l(AM_STR, loc), timeCodeset.c_str());
    s.PmDesignator = ToUtf8(nl_langinfo_l(PM_STR, loc), timeCodeset.c_str());
    for (int i = 0; i < 12; ++i) s.ShortMonthNames[i] = ToUtf8(nl_langinfo_l(months[i], loc), timeCodeset.c_str());
    s.DecimalSeparator = ToUtf8(nl_langinfo_l(RADIXCHAR, loc), timeCodeset.c_str());
    freelocale(loc);
    return s;
}

TLocaleFormatSettings TLocaleFormatSettings::Current() {
    {
        std::lock_guard<std::mutex> guard(GOverrideLock);
        // A copy of the override is returned while the lock is held; the process locale is read
        // after it is released.
        if (GOverride) return *GOverride;
    }
    return FromProcessLocale();
}

// Passing std::nullopt clears the override, so Current falls back to the process locale.
void TLocaleFormatSettings::SetOverride(std::optional<TLocaleFormatSettings> settings) {
    std::lock_guard<std::mutex> guard(GOverrideLock);
    GOverride = std::move(settings);
}
