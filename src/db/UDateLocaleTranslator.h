// Translation of locale-dependent date words into the English ones the
// database reads: the local AM/PM designators and the local short month
// names. The lists are fixed at construction.
// Invariant: empty local texts are never matched (a locale without
// designators translates nothing).
#pragma once

#include "db/ULocaleFormatSettings.h"

#include <string>
#include <vector>

class TDateLocaleTranslator {
public:
    // Uses TLocaleFormatSettings::Current().
    TDateLocaleTranslator();
    explicit TDateLocaleTranslator(const TLocaleFormatSettings& settings);

    // [0] the AM designator, [1] the PM designator.
    const std::vector<std::string>& LocalAmPm() const { return FLocalAmPm; }
    const std::vector<std::string>& LocalMonths() const { return FLocalMonths; }
    static const std::vector<std::string>& EnglishMonths();

    bool HasLocalAmPm(const std::string& text) const;
    // Replaces the first local AM designator by "AM" and the first local PM
    // designator by "PM" (case-sensitive).
    std::string ReplaceLocalAmPm(const std::string& text) const;
    bool HasLocalMonth(const std::string& text) const;
    // Month by month, replaces the first occurrence of the local short name
    // by the English one (case-sensitive).
    std::string ReplaceLocalMonths(const std::string& text) const;

private:
    std::vector<std::string> FLocalAmPm;
    std::vector<std::string> FLocalMonths;
};
