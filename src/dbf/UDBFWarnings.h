// Warnings of the DBF engine: conditions of a file that the engine reads
// around instead of refusing (a record count that disagrees with the file, a
// record whose flag byte is damaged). Each distinct text is passed on once per
// process, so that tables opened again for every query do not repeat it. The
// default handler logs at warning level on the loggers "cmdline" (the log
// file of a command-line run) and "Global".
#pragma once

#include <functional>
#include <string>

using TDBFWarningHandler = std::function<void(const std::string&)>;

// Replaces the handler (an empty one restores the default); returns the old one.
TDBFWarningHandler SetDBFWarningHandler(TDBFWarningHandler handler);
void DBFWarning(const std::string& text);
// Passes the text on every time (warnings that belong to one statement).
void DBFWarningEachTime(const std::string& text);
