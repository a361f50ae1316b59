// The locale texts that date and number parsing depend on: the AM and PM
// designators, the twelve short month names and the decimal separator.
// By default they come from the process locale (LC_TIME, LC_NUMERIC); a
// process-wide override lets a caller pin them (a fixed locale for a run, or a
// test that needs a locale the machine does not have).
// Invariant: Current() always returns a complete set (twelve month names).
#pragma once

#include <array>
#include <optional>
#include <string>

struct TLocaleFormatSettings {
    std::string AmDesignator = "AM";
    std::string PmDesignator = "PM";
    std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string DecimalSeparator = ".";

    // Read from the current process locale.
    static TLocaleFormatSettings FromProcessLocale();
    // The override when one is set, otherwise FromProcessLocale().
    static TLocaleFormatSettings Current();
    static void SetOverride(std::optional<TLocaleFormatSettings> settings);
};
