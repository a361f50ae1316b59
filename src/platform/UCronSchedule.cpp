/*
 * Parses cron schedules of five fields, or the @ shorthands, into one bit set per field, and finds
 * when they next run in local time. Parse splits the text on whitespace, and ParseField turns each
 * comma-separated item into bits using its field's rule. Parse then refuses schedules whose day of
 * month falls in none of the chosen months. DayMatches combines the two day fields: either may
 * match when both are restricted, both must match when either starts with '*'. NextRuns walks
 * forward day by day and checks each chosen hour and minute with mktime.
 */
#include "platform/UCronSchedule.h"

#include "platform/UText.h"

#include <cctype>
#include <sstream>
#include <stdexcept>

namespace {

struct TFieldRule {
    const char* Name;
    int Low;
    int High;
    // The list ends with nullptr, and entry i stands for Low + i, so "mar" is 1 + 2 = 3.
    const char* const* Names;  // names of Low, Low + 1, ...; null when none
};

const char* const MonthNames[] = {"jan", "feb", "mar", "apr", "may", "jun",  "jul",
                                  "aug", "sep", "oct", "nov", "dec", nullptr};
const char* const DayNames[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat", nullptr};

// Day of week allows 0-7, and ParseField stores 7 as bit 0, the same day as "sun".
const TFieldRule Rules[5] = {{"minute", 0, 59, nullptr},
                             {"hour", 0, 23, nullptr},
                             {"day of month", 1, 31, nullptr},
                             {"month", 1, 12, MonthNames},
                             {"day of week", 0, 7, DayNames}};

[[noreturn]] void Refuse(const TFieldRule& rule, const std::string& text, const std::string& why) {
    throw std::invalid_argument("The " + std::string(rule.Name) + " field \"" + text + "\" " + why + ".");
}

int ReadValue(const TFieldRule& rule, const std::string& field, const std::string& text) {
    if (text.empty()) Refuse(rule, field, "has an empty part");
    if (std::isdigit(static_cast<unsigned char>(text[0]))) {
        for (const char c : text)
            if (!std::isdigit(static_cast<unsigned char>(c))) Refuse(rule, field, "holds \"" + text + "\"");
        // More than three digits are refused before stoi runs, so "0005" fails even though its
        // value is 5.
        if (text.size() > 3) Refuse(rule, field, "holds " + text + ", beyond " + std::to_string(rule.High));
        const int v = std::stoi(text);
        if (v < rule.Low || v > rule.High)
            Refuse(rule, field,
                   "holds " + text + ", outside " + std::to_string(rule.Low) + "-" + std::to_string(rule.High));
        return v;
    }
    // Names are looked up only when the text does not start with a digit.
    if (rule.Names)
        for (int i = 0; rule.Names[i]; ++i)
            if (SameText(text, rule.Names[i])) return rule.Low + i;
    Refuse(rule, field, "holds \"" + text + "\"");
}

// Sets the bits of one field; returns whether it starts with "*".
template <size_t N>
bool ParseField(const TFieldRule& rule, const std::string& field, std::bitset<N>& bits) {
    size_t start = 0;
    while (start <= field.size()) {
        size_t comma = field.find(',', start);
        if (comma == std::string::npos) comma = field.size();
        const std::string part = field.substr(start, comma - start);
        start = comma + 1;
        // A leading, trailing or doubled comma makes an empty part and is refused.
        if (part.empty()) Refuse(rule, field, "has an empty list entry");
        std::string range = part;
        int step = 1;
        if (const size_t slash = part.find('/'); slash != std::string::npos) {
            range = part.substr(0, slash);
            const std::string s = part.substr(slash + 1);
            // The step also has at most three digits, which keeps stoi in range.
            if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos)
                Refuse(rule, field, "has the step \"" + s + "\"");
            step = std::stoi(s);
            if (step == 0) Refuse(rule, field, "has the step 0");
        }
        int low, high;
        if (range == "*") {
            low = rule.Low;
            // "*" in day of week stops at 6, so Sunday is not set twice through 7.
            high = rule.High == 7 ? 6 : rule.High;
        } else if (const size_t dash = range.find('-'); dash != std::string::npos) {
            low = ReadValue(rule, field, range.substr(0, dash));
            high = ReadValue(rule, field, range.substr(dash + 1));
            if (low > high) Refuse(rule, field, "has the range " + range + " running backwards");
        } else {
            low = high = ReadValue(rule, field, range);
            if (step != 1) Refuse(rule, field, "has a step after a single value");
        }
        for (int v = low; v <= high; v += step) bits.set(rule.High == 7 ? v % 7 : v);
        if (comma == field.size()) break;
    }
    return !field.empty() && field[0] == '*';
}

}  // namespace

TCronSchedule TCronSchedule::Parse(const std::string& text) {
    std::string expanded = TrimText(text);
    static const std::pair<const char*, const char*> shorthands[] = {
        {"@yearly", "0 0 1 1 *"}, {"@annually", "0 0 1 1 *"}, {"@monthly", "0 0 1 * *"}, {"@weekly", "0 0 * * 0"},
        {"@daily", "0 0 * * *"},  {"@midnight", "0 0 * * *"}, {"@hourly", "0 * * * *"}};
    if (!expanded.empty() && expanded[0] == '@') {
        bool known = false;
        for (const auto& [name, fields] : shorthands)
            if (SameText(expanded, name)) {
                // A known shorthand is replaced by its five fields before splitting. Any other
                // word starting with '@' is refused.
                expanded = fields;
                known = true;
            }
        if (!known)
            throw std::invalid_argument("\"" + expanded +
                                        "\" is not a schedule of run times (@yearly, @monthly, "
                                        "@weekly, @daily or @hourly).");
    }
    std::istringstream in(expanded);
    std::vector<std::string> fields;
    for (std::string f; in >> f;) fields.push_back(f);
    if (fields.size() != 5)
        throw std::invalid_argument("A schedule has five fields (minute hour day-of-month month day-of-week), not " +
                                    std::to_string(fields.size()) + ".");
    TCronSchedule s;
    ParseField(Rules[0], fields[0], s.FMinutes);
    ParseField(Rules[1], fields[1], s.FHours);
    s.FDayStar = ParseField(Rules[2], fields[2], s.FDays);
    ParseField(Rules[3], fields[3], s.FMonths);
    s.FWeekdayStar = ParseField(Rules[4], fields[4], s.FWeekdays);
    // Keeps the trimmed text as written, so "@daily" stays "@daily" and is not stored as its
    // fields.
    s.FText = TrimText(text);
    // Days of month that no month of the schedule has (30 February) never come.
    static const int monthDays[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // When both day fields are restricted, a matching weekday can still fire, so the check is
    // skipped. For example, "0 0 30 2 *" is refused but "0 0 30 2 1" is accepted.
    bool someDay = !s.FDayStar && !s.FWeekdayStar;
    for (int m = 1; m <= 12 && !someDay; ++m)
        if (s.FMonths[m])
            for (int d = 1; d <= monthDays[m]; ++d)
                if (s.FDays[d]) someDay = true;
    if (!someDay) throw std::invalid_argument("The schedule never runs: no month of it has that day.");
    return s;
}

bool TCronSchedule::Check(const std::string& text, std::string& error) {
    try {
        Parse(text);
        error.clear();
        return true;
    } catch (const std::invalid_argument& e) {
        error = e.what();
        return false;
    }
}

std::string TCronSchedule::Daily(int hour, int minute) {
    // The numbers are not checked here; a bad hour or minute shows up only when the text is
    // parsed.
    return std::to_string(minute) + " " + std::to_string(hour) + " * * *";
}

std::string TCronSchedule::Weekly(unsigned days, int hour, int minute) {
    std::string list;
    // Bit d stands for weekday d, with 0 meaning Sunday. So days = 0x22 gives "1,5", and no bits
    // give "*", every day.
    for (int d = 0; d < 7; ++d)
        if (days & (1u << d)) list += (list.empty() ? "" : ",") + std::to_string(d);
    return std::to_string(minute) + " " + std::to_string(hour) + " * * " + (list.empty() ? "*" : list);
}

std::string TCronSchedule::EveryMinutes(int minutes) {
    // A step restarts each hour, so 45 gives minutes 0 and 45.
    return minutes <= 1 ? "* * * * *" : "*/" + std::to_string(minutes) + " * * * *";
}

bool TCronSchedule::DayMatches(int mday, int month, int wday) const {
    if (!FMonths[month]) return false;
    // With either field starting with '*', both must match. Since "*" sets every bit, "* * * * 1"
    // runs on Mondays only.
    if (FDayStar || FWeekdayStar) return FDays[mday] && FWeekdays[wday];
    return FDays[mday] || FWeekdays[wday];
}

bool TCronSchedule::Matches(const std::tm& t) const {
    // tm_mon counts from 0, while the month bits count from 1.
    return FMinutes[t.tm_min] && FHours[t.tm_hour] && DayMatches(t.tm_mday, t.tm_mon + 1, t.tm_wday);
}

std::vector<std::time_t> TCronSchedule::NextRuns(std::time_t from, int count) const {
    std::vector<std::time_t> runs;
    std::tm start{};
    localtime_r(&from, &start);
    // The search stops after 366 * 30 days, or as soon as count runs are found.
    for (int day = 0; day < 366 * 30 && static_cast<int>(runs.size()) < count; ++day) {
        std::tm d{};
        d.tm_year = start.tm_year;
        d.tm_mon = start.tm_mon;
        // mktime turns the day offset into a real date, so an offset past a month's end moves into
        // the next month. Noon keeps daylight-saving changes near midnight from moving the date.
        d.tm_mday = start.tm_mday + day;
        d.tm_hour = 12;
        d.tm_isdst = -1;
        if (std::mktime(&d) == static_cast<std::time_t>(-1)) break;
        // The fields read here are the ones mktime has just set for that date.
        if (!DayMatches(d.tm_mday, d.tm_mon + 1, d.tm_wday)) continue;
        for (int h = 0; h < 24 && static_cast<int>(runs.size()) < count; ++h) {
            if (!FHours[h]) continue;
            for (int m = 0; m < 60 && static_cast<int>(runs.size()) < count; ++m) {
                if (!FMinutes[m]) continue;
                std::tm t = d;
                t.tm_hour = h;
                t.tm_min = m;
                t.tm_sec = 0;
                t.tm_isdst = -1;
                const std::time_t when = std::mktime(&t);
                // A wall-clock time that the change to summer time skips does not exist.
                if (when == static_cast<std::time_t>(-1) || t.tm_hour != h || t.tm_min != m) continue;
                // Runs at or before `from` are skipped, which matters only on the first day.
                if (when > from) runs.push_back(when);
            }
        }
    }
    return runs;
}
