// A schedule as the cron daemon reads the first five fields of a crontab
// line: minute, hour, day of month, month and day of week, each a list of
// numbers, ranges ("1-5"), steps ("*/15", "8-18/2") and, for months and days
// of the week, English three-letter names (7 is Sunday too); or one of the
// shorthands @yearly, @annually, @monthly, @weekly, @daily, @midnight and
// @hourly. When both day fields are restricted (neither starts with "*") a
// day matches when either matches, otherwise both must, as cron has it.
// Run times are local times. Parse refuses everything cron would refuse and
// schedules that never run, naming the field and the reason.
#pragma once

#include <bitset>
#include <ctime>
#include <string>
#include <vector>

class TCronSchedule {
public:
    // Raises std::invalid_argument with the reason.
    static TCronSchedule Parse(const std::string& text);
    // True when Parse accepts the text; otherwise the reason in `error`.
    static bool Check(const std::string& text, std::string& error);

    // The texts of the schedule editor's plain forms.
    static std::string Daily(int hour, int minute);
    // days: bit 0 Sunday .. bit 6 Saturday (at least one).
    static std::string Weekly(unsigned days, int hour, int minute);
    static std::string EveryMinutes(int minutes);

    const std::string& Text() const { return FText; }
    bool Matches(const std::tm& local) const;
    // Up to `count` run times after `from`, searched over 30 years.
    std::vector<std::time_t> NextRuns(std::time_t from, int count) const;

private:
    std::bitset<60> FMinutes;
    std::bitset<24> FHours;
    std::bitset<32> FDays;
    std::bitset<13> FMonths;
    std::bitset<7> FWeekdays;
    bool FDayStar = false;
    bool FWeekdayStar = false;
    std::string FText;
    bool DayMatches(int mday, int month, int wday) const;
};
