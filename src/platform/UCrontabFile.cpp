/*
 * Keeps a crontab's text as a list of lines, each with its own line break, so joining them gives
 * back the same bytes. A task is a marker line whose next line parses as an entry. TaskLines finds
 * these pairs, and Tasks, Replace and Remove all index into its result, so a task index counts
 * only valid pairs, not lines. Add and Replace run CheckTask before changing any line. ParseEntry
 * reads back what EntryLine writes and refuses other lines.
 */
#include "platform/UCrontabFile.h"

#include "platform/UCronSchedule.h"
#include "platform/UShellText.h"
#include "platform/UText.h"

#include <stdexcept>

namespace {

// Drops only a final "\n"; a "\r" before it stays in the result.
std::string WithoutBreak(const std::string& line) {
    std::string s = line;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

}  // namespace

// Cuts just after each "\n" and keeps the break with its line: "a\nb" gives "a\n" and "b". Empty
// text gives no lines.
TCrontabFile::TCrontabFile(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        FLines.push_back(text.substr(start, end - start));
        start = end;
    }
}

std::string TCrontabFile::Text() const {
    std::string text;
    for (const std::string& l : FLines) text += l;
    return text;
}

bool TCrontabFile::ParseEntry(const std::string& line, std::string& schedule, std::string& script) {
    std::string rest = WithoutBreak(line);
    size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < rest.size() && (rest[pos] == ' ' || rest[pos] == '\t')) ++pos;
    };
    auto word = [&] {
        skipBlanks();
        const size_t start = pos;
        while (pos < rest.size() && rest[pos] != ' ' && rest[pos] != '\t') ++pos;
        return rest.substr(start, pos - start);
    };
    skipBlanks();
    const size_t scheduleStart = pos;
    // A leading "@" means one shorthand word; otherwise five fields are read, and a missing word
    // rejects the line.
    const int words = pos < rest.size() && rest[pos] == '@' ? 1 : 5;
    for (int i = 0; i < words; ++i)
        if (word().empty()) return false;
    // The span runs from the first field to the end of the last one, so the blanks between fields
    // stay as written.
    const std::string fields = rest.substr(scheduleStart, pos - scheduleStart);
    std::string command;
    // In cron a bare "%" ends the command, so such a line is not one of ours. Each "\%" becomes
    // "%" before unquoting.
    for (size_t i = pos; i < rest.size(); ++i) {
        if (rest[i] == '\\' && i + 1 < rest.size() && rest[i + 1] == '%') {
            command += '%';
            ++i;
        } else if (rest[i] == '%') {
            return false;
        } else {
            command += rest[i];
        }
    }
    size_t p = 0;
    std::string path;
    if (!ShellUnquote(command, p, path)) return false;
    // The command must be exactly one shell word; anything but blanks after it rejects the line.
    if (!TrimText(command.substr(p)).empty()) return false;
    std::string error;
    // A line whose marker and script look right is still no task when its schedule fails this
    // check.
    if (!TCronSchedule::Check(fields, error)) return false;
    schedule = fields;
    script = path;
    return true;
}

std::string TCrontabFile::EntryLine(const TScheduledTask& task) {
    std::string command;
    // "%" is escaped after quoting, which is the reverse of ParseEntry's order: it unescapes first
    // and then unquotes.
    for (const char c : ShellQuote(task.Script)) {
        if (c == '%') command += "\\%";
        else command += c;
    }
    return TrimText(task.Schedule) + " " + command;
}

std::vector<size_t> TCrontabFile::TaskLines() const {
    std::vector<size_t> lines;
    const std::string marker = Marker;
    // Stops one line short because the entry follows the marker, so a marker on the last line is
    // no task. After a match, the entry line is skipped so it is never tested as a marker.
    for (size_t i = 0; i + 1 < FLines.size(); ++i) {
        if (FLines[i].compare(0, marker.size(), marker) != 0) continue;
        std::string schedule, script;
        if (!ParseEntry(FLines[i + 1], schedule, script)) continue;
        lines.push_back(i);
        ++i;
    }
    return lines;
}

std::vector<TScheduledTask> TCrontabFile::Tasks() const {
    std::vector<TScheduledTask> tasks;
    const size_t markerSize = std::string(Marker).size();
    for (const size_t i : TaskLines()) {
        TScheduledTask t;
        t.Name = WithoutBreak(FLines[i]).substr(markerSize);
        // The result is ignored because TaskLines already accepted this line.
        ParseEntry(FLines[i + 1], t.Schedule, t.Script);
        tasks.push_back(t);
    }
    return tasks;
}

void TCrontabFile::CheckTask(const TScheduledTask& task) {
    // Called only for its std::invalid_argument on a schedule cron would refuse.
    TCronSchedule::Parse(task.Schedule);
    if (task.Name.find_first_of("\r\n") != std::string::npos)
        throw std::invalid_argument("A task name cannot hold a line break.");
    if (task.Script.empty()) throw std::invalid_argument("Please choose the script the task runs.");
    if (task.Script.find_first_of("\r\n\\") != std::string::npos)
        throw std::invalid_argument("A crontab line cannot carry the script name \"" + task.Script +
                                    "\" (line breaks and backslashes); please rename the script.");
}

void TCrontabFile::Add(const TScheduledTask& task) {
    CheckTask(task);
    // When the text lacks a final line break, one is added first so the marker starts its own
    // line.
    if (!FLines.empty() && FLines.back().back() != '\n') FLines.back() += '\n';
    FLines.push_back(Marker + task.Name + "\n");
    FLines.push_back(EntryLine(task) + "\n");
}

void TCrontabFile::Replace(size_t index, const TScheduledTask& task) {
    CheckTask(task);
    const std::vector<size_t> lines = TaskLines();
    // index counts tasks, not lines: task 0 is the first valid pair, wherever it lies.
    if (index >= lines.size()) throw std::out_of_range("TCrontabFile.Replace Error no task " + std::to_string(index));
    FLines[lines[index]] = Marker + task.Name + "\n";
    FLines[lines[index] + 1] = EntryLine(task) + "\n";
}

void TCrontabFile::Remove(size_t index) {
    const std::vector<size_t> lines = TaskLines();
    if (index >= lines.size()) throw std::out_of_range("TCrontabFile.Remove Error no task " + std::to_string(index));
    // Erases the marker line and the entry line below it; every other line keeps its bytes.
    FLines.erase(FLines.begin() + static_cast<long>(lines[index]),
                 FLines.begin() + static_cast<long>(lines[index]) + 2);
}
