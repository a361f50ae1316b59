// The user's crontab, read and replaced through the crontab command found on
// PATH ("crontab -l", "crontab FILE"). Every wait is bounded. A user without
// a crontab reads as an empty text: crontab -l then fails with its
// documented "no crontab for" notice and nothing on standard output; any
// other failure is raised with the command's own words, so that a crontab
// that could not be read is never replaced.
#pragma once

#include <string>

class TCrontab {
public:
    std::string Program = "crontab";
    int TimeoutMs = 20000;

    std::string Read() const;
    void Write(const std::string& text) const;
};
