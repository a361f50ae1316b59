// Cron schedules: what cron accepts and refuses, the run times it gives
// (checked by walking every minute), the day-field rule, summer-time gaps;
// the shell words of scripts; and the owned lines of a crontab text.
#include "platform/UCronSchedule.h"
#include "platform/UCrontabFile.h"
#include "platform/UShellText.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Sets the local time zone for the life of the object.
class TZone {
public:
    // Keeps the old TZ value, if one was set, before replacing it; tzset makes the C library
    // reread the zone for localtime_r and the schedule code.
    explicit TZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) FOld = old, FHad = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Restores the earlier TZ or removes it, then rereads the zone, so later tests see the
    // process's own zone again.
    ~TZone() {
        if (FHad) setenv("TZ", FOld.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::string FOld;
    // Tells an unset TZ apart from one set to an empty string, so the destructor can restore
    // either.
    bool FHad = false;
};

// Builds a time from UTC fields with timegm, so it does not depend on TZ; months are 1-based here,
// so Utc(2026, 12, 13, 12, 14) sets tm_year 126 and tm_mon 11.
std::time_t Utc(int y, int mo, int d, int h, int mi) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    return timegm(&t);
}

// Formats in the current local zone with the weekday, so each check covers date, day and time
// together, for example "2026-12-18 Fri 12:00".
std::string Local(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %a %H:%M", &tm);
    return buf;
}

}  // namespace

// Covers names and ranges of names in any case, steps on ranges, 7 as Sunday, @ forms in any case,
// surrounding spaces and 29 February.
TEST(CronSchedule, AcceptsWhatCronAccepts) {
    for (const char* text : {"* * * * *", "*/5 * * * *", "0 2 * * *", "30 8-18/2 * * mon-fri", "0 0 1,15 * *",
                             "0 0 * jan,jul sun", "0 0 * * 7", "59 23 31 12 *", "@daily", "@HOURLY", "@weekly",
                             "  15 3 * * 1  ", "0 0 29 2 *", "0-59/20 * * * *", "5 4 * * SUN-sat"}) {
        std::string error;
        EXPECT_TRUE(TCronSchedule::Check(text, error)) << text << ": " << error;
    }
}

// The reason only has to contain Part, so the wording around it may change.
TEST(CronSchedule, RefusesWhatCronRefusesAndWhatNeverRuns) {
    struct TCase {
        const char* Text;
        const char* Part;  // a part of the reason
    } const cases[] = {{"", "five fields"},
                       {"* * * *", "five fields"},
                       {"* * * * * *", "five fields"},
                       {"60 * * * *", "minute"},
                       {"* 24 * * *", "hour"},
                       {"* * 0 * *", "day of month"},
                       {"* * 32 * *", "day of month"},
                       {"* * * 13 *", "month"},
                       {"* * * * 8", "day of week"},
                       {"*/0 * * * *", "step 0"},
                       {"5-1 * * * *", "backwards"},
                       {"a * * * *", "minute"},
                       {"1,,2 * * * *", "empty"},
                       {"* * * foo *", "month"},
                       {"5/2 * * * *", "single value"},
                       {"@reboot", "@reboot"},
                       {"@never", "@never"},
                       {"0 0 30 2 *", "never runs"},
                       {"0 0 31 4,6,9,11 *", "never runs"},
                       {"1;rm * * * *", "minute"}};
    for (const TCase& c : cases) {
        std::string error;
        EXPECT_FALSE(TCronSchedule::Check(c.Text, error)) << c.Text;
        EXPECT_NE(error.find(c.Part), std::string::npos) << c.Text << ": " << error;
    }
}

// NextRuns is checked against a walk over every minute using Matches; the walk starts one minute
// after from, so from itself must not be returned, and stops after 400 days, which covers six runs
// of @monthly.
TEST(CronSchedule, NextRunsAreTheMinutesThatMatch) {
    TZone utc("UTC");
    const std::time_t from = Utc(2026, 12, 13, 12, 14);
    for (const char* text : {"*/7 * * * *", "0 2 * * *", "30 8-18/2 * * mon-fri", "0 0 1,15 * *", "0 12 13 * fri",
                             "0 0 * * 7", "@monthly", "15 */5 * jan,feb *"}) {
        SCOPED_TRACE(text);
        const TCronSchedule s = TCronSchedule::Parse(text);
        const std::vector<std::time_t> runs = s.NextRuns(from, 6);
        ASSERT_EQ(runs.size(), 6u);
        // Independent truth: walk minute by minute.
        std::vector<std::time_t> walked;
        for (std::time_t t = from + 60; walked.size() < 6 && t < from + 400LL * 86400; t += 60) {
            std::tm tm{};
            gmtime_r(&t, &tm);
            if (s.Matches(tm)) walked.push_back(t);
        }
        EXPECT_EQ(runs, walked);
    }
}

// From Sunday 13 December 2026 at 12:14 that day's noon has passed and the next 13th falls on
// Wednesday 13 January 2027, after 8 January, so the first four runs are all Fridays.
TEST(CronSchedule, BothDayFieldsRestrictedMeansEither) {
    TZone utc("UTC");
    // The 13th of each month and every Friday.
    const auto runs = TCronSchedule::Parse("0 12 13 * fri").NextRuns(Utc(2026, 12, 13, 12, 14), 4);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(Local(runs[0]), "2026-12-18 Fri 12:00");
    EXPECT_EQ(Local(runs[1]), "2026-12-25 Fri 12:00");
    EXPECT_EQ(Local(runs[2]), "2027-01-01 Fri 12:00");
    EXPECT_EQ(Local(runs[3]), "2027-01-08 Fri 12:00");
    // A starred day of month: only Fridays.
    EXPECT_EQ(Local(TCronSchedule::Parse("0 12 */1 * fri").NextRuns(Utc(2026, 12, 13, 12, 14), 1).at(0)),
              "2026-12-18 Fri 12:00");
    // 29 February comes in leap years only.
    EXPECT_EQ(Local(TCronSchedule::Parse("0 0 29 2 *").NextRuns(Utc(2026, 12, 13, 12, 14), 1).at(0)),
              "2028-02-29 Tue 00:00");
}

// The POSIX rule gives UTC+1, summer time from the last Sunday of March to the last Sunday of
// October at 03:00; 28 March 2027 is that Sunday, so that day has no 02:30 and the runs jump from
// the 27th to the 29th.
TEST(CronSchedule, SummerTimeGapIsSkipped) {
    // Central European time by its POSIX rule (no zone files needed).
    TZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    // 2027-03-28: 02:00 jumps to 03:00; 02:30 does not exist that day.
    const auto runs = TCronSchedule::Parse("30 2 * * *").NextRuns(Utc(2027, 3, 26, 12, 0), 3);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(Local(runs[0]), "2027-03-27 Sat 02:30");
    EXPECT_EQ(Local(runs[1]), "2027-03-29 Mon 02:30");
}

TEST(CronSchedule, EditorForms) {
    EXPECT_EQ(TCronSchedule::Daily(2, 5), "5 2 * * *");
    EXPECT_EQ(TCronSchedule::Weekly(0b0100010, 18, 30), "30 18 * * 1,5");
    EXPECT_EQ(TCronSchedule::EveryMinutes(15), "*/15 * * * *");
    EXPECT_EQ(TCronSchedule::EveryMinutes(1), "* * * * *");
    for (const std::string& s : {TCronSchedule::Daily(23, 59), TCronSchedule::Weekly(0x7F, 0, 0)}) {
        std::string error;
        EXPECT_TRUE(TCronSchedule::Check(s, error)) << s << error;
    }
}

// The quoted word is read back from a text with more after it; pos must stop just past the quote,
// before the space. An unquoted word, an unclosed quote and text stuck to a closing quote are all
// refused.
TEST(ShellText, QuotedWordsComeBackUnchanged) {
    for (const std::string w : {"plain", "a b", "it's", "'", "''", "$HOME `id` $(id) \"q\" \\ ; | & * ? ~",
                                "line\nbreak", "", "%d %%", "ünï cödé"}) {
        const std::string quoted = ShellQuote(w);
        size_t pos = 0;
        std::string back;
        ASSERT_TRUE(ShellUnquote(quoted + " rest", pos, back)) << quoted;
        EXPECT_EQ(back, w);
        EXPECT_EQ(pos, quoted.size());
    }
    size_t pos = 0;
    std::string w;
    EXPECT_FALSE(ShellUnquote("plain", pos, w));
    EXPECT_FALSE(ShellUnquote("'open", pos, w));
    EXPECT_FALSE(ShellUnquote("'a'b", pos, w));
}

// Lines the user wrote, a marker-like comment without an entry, an @reboot line and a text with no
// final line break are all left as they are and not taken as tasks.
TEST(CrontabFile, TouchesOnlyItsOwnLines) {
    const std::string user = "# m h dom mon dow command\n"
                             "MAILTO=me@example.org\n"
                             "*/5 * * * * /usr/bin/backup --fast   \n"
                             "\n"
                             "# Brindlemoor task: but not followed by an entry\n"
                             "0 1 * * * echo 'not ours' # trailing\n"
                             "@reboot /usr/bin/start\n"
                             "\t  # indented comment with tab";  // no final line break
    TCrontabFile f(user);
    EXPECT_EQ(f.Text(), user);
    EXPECT_TRUE(f.Tasks().empty());

    const TScheduledTask a{"Nightly", "0 2 * * *", "/home/u/Brindlemoor/a b's $x `y` 50%.sh"};
    const TScheduledTask b{"Often", "*/10 * * * *", "/tmp/b.sh"};
    f.Add(a);
    f.Add(b);
    const std::string added = f.Text();
    // Adding first ends the user's last line with a line break, then appends the task lines after
    // it.
    EXPECT_EQ(added.substr(0, user.size() + 1), user + "\n");
    ASSERT_EQ(f.Tasks().size(), 2u);
    EXPECT_EQ(f.Tasks()[0].Name, a.Name);
    EXPECT_EQ(f.Tasks()[0].Schedule, a.Schedule);
    EXPECT_EQ(f.Tasks()[0].Script, a.Script);
    // A percent sign in the script is written as \% in the crontab, since cron treats a bare % in
    // a command as a line break.
    EXPECT_NE(added.find("50\\%.sh"), std::string::npos) << added;

    // Read back from text, as the next crontab -l gives it.
    TCrontabFile g(added);
    ASSERT_EQ(g.Tasks().size(), 2u);
    g.Replace(0, {"Nightly", "@weekly", a.Script});
    EXPECT_EQ(g.Tasks()[0].Schedule, "@weekly");
    EXPECT_EQ(g.Tasks()[1].Script, b.Script);
    g.Remove(0);
    ASSERT_EQ(g.Tasks().size(), 1u);
    EXPECT_EQ(g.Tasks()[0].Name, "Often");
    g.Remove(0);
    // Removing every task leaves only the user's text plus the line break added on the first Add.
    EXPECT_EQ(g.Text(), user + "\n");

    // Bad schedules, line breaks in a name or script, a script that already contains \%, and an
    // empty script are each refused with invalid_argument, and an index past the end with
    // out_of_range; the text stays unchanged.
    EXPECT_THROW(g.Add({"x", "61 * * * *", "/tmp/x.sh"}), std::invalid_argument);
    EXPECT_THROW(g.Add({"x", "* * * * *", "/tmp/x\ny.sh"}), std::invalid_argument);
    EXPECT_THROW(g.Add({"x", "* * * * *", "/tmp/x\\%y.sh"}), std::invalid_argument);
    EXPECT_THROW(g.Add({"a\nb", "* * * * *", "/tmp/x.sh"}), std::invalid_argument);
    EXPECT_THROW(g.Add({"x", "* * * * *", ""}), std::invalid_argument);
    EXPECT_THROW(g.Remove(0), std::out_of_range);
    EXPECT_EQ(g.Text(), user + "\n");
}
