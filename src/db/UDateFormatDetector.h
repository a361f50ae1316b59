// Recognition of the layout ("format") of a date or time text. Owns the
// ordered table of 88 formats with their anchored regular expressions; the
// first row whose pattern matches names the format.
// Invariants: the table is compiled once per process (thread-safe, on first
// use) and never changes; a detector instance owns only its match buffer, so
// one instance serves one thread at a time while any number may coexist.
#pragma once

#include <string>
#include <vector>

struct pcre2_real_match_data_8;

class TDateFormatDetector {
public:
    static constexpr const char* CannotDetect = "Cannot Detect";

    TDateFormatDetector();
    ~TDateFormatDetector();
    TDateFormatDetector(const TDateFormatDetector&) = delete;
    TDateFormatDetector& operator=(const TDateFormatDetector&) = delete;

    // The format of the text, or "Cannot Detect".
    std::string Detect(const std::string& text);

    // The formats in table order.
    static const std::vector<std::string>& Formats();
    // The regular expression of a format of the table ("" when not listed).
    static std::string PatternOf(const std::string& format);
    // Builds the anchored expression of a format from its elements.
    static std::string BuildPattern(const std::string& format);

private:
    pcre2_real_match_data_8* FMatch;
};
