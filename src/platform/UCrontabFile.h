// The text of a user's crontab with the scheduled tasks this program keeps
// in it. A task is two lines: the marker comment "# Brindlemoor task: " +
// the task's name, and right below it the entry: the schedule, a blank and
// the script as one quoted shell word (every "%" written "\%", as cron
// wants). Only such pairs are tasks; editing one replaces or removes just
// its two lines, adding one appends two lines, and every other byte of the
// text stays as it was (a missing final line break is added before an
// appended task).
#pragma once

#include <string>
#include <vector>

struct TScheduledTask {
    std::string Name;
    std::string Schedule;
    std::string Script;
};

class TCrontabFile {
public:
    static constexpr const char* Marker = "# Brindlemoor task: ";

    explicit TCrontabFile(const std::string& text = {});

    std::vector<TScheduledTask> Tasks() const;
    // Add and Replace raise std::invalid_argument for a schedule cron would
    // refuse, an empty script, or a name or script that a crontab line
    // cannot carry (line breaks; in the script also backslashes).
    void Add(const TScheduledTask& task);
    void Replace(size_t index, const TScheduledTask& task);
    void Remove(size_t index);
    std::string Text() const;

    // The entry line of a task (without line break).
    static std::string EntryLine(const TScheduledTask& task);
    // Reads an entry line written by EntryLine; false for any other line.
    static bool ParseEntry(const std::string& line, std::string& schedule, std::string& script);

private:
    std::vector<std::string> FLines;  // each with its own line break, if any
    std::vector<size_t> TaskLines() const;
    static void CheckTask(const TScheduledTask& task);
};
