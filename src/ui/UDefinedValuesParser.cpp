/*
 * Implements DEFINE substitution with PCRE2 patterns, each compiled once as a function-local
 * static. TPattern::ForEach walks the non-overlapping matches left to right and reports the whole
 * match and group 1. Prepare chains the steps in a fixed order: Parse collects the definitions,
 * Substitute replaces each defined "&&name" anywhere, WithoutDefineLines empties the DEFINE lines,
 * and finally each remaining macro outside quotes and comments is asked for and replaced.
 */
#include "ui/UDefinedValuesParser.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <stdexcept>
#include <strings.h>

namespace {

// One compiled pattern and a match walk over a subject.
class TPattern {
public:
    TPattern(const char* pattern, uint32_t options) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // UTF and UCP make \w and \s Unicode-aware; MATCH_INVALID_UTF lets matching run on a
        // subject that is not valid UTF-8.
        FCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                              options | PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
        // Because the patterns are statics, a compile failure throws at the first call of the
        // pattern's accessor.
        if (!FCode) throw std::runtime_error(std::string("TDefinedValuesParser Error pattern ") + pattern);
    }
    ~TPattern() { pcre2_code_free(FCode); }
    TPattern(const TPattern&) = delete;
    TPattern& operator=(const TPattern&) = delete;

    struct TMatch {
        size_t Start = 0, End = 0;
        // Group 1; Start1 == npos when the group did not take part.
        size_t Start1 = std::string::npos, End1 = std::string::npos;
    };
    // Calls found for every match from left to right.
    template <class F>
    void ForEach(const std::string& subject, F found) const {
        // Match data is sized from the pattern, so it has room for group 1; the unique_ptr frees
        // it on every return.
        std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
            pcre2_match_data_create_from_pattern(FCode, nullptr), pcre2_match_data_free);
        size_t at = 0;
        // The bound is <= so that an empty match at the very end can still be found.
        while (at <= subject.size()) {
            const int rc = pcre2_match(FCode, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), at, 0,
                                       data.get(), nullptr);
            // A negative result, whether no match or an error, ends the walk.
            if (rc < 0) return;
            const PCRE2_SIZE* v = pcre2_get_ovector_pointer(data.get());
            TMatch m;
            m.Start = v[0];
            m.End = v[1];
            // Group 1 is reported only when it took part, e.g. not when a quoted text in
            // MacroOrSkipped matched.
            if (rc > 1 && v[2] != PCRE2_UNSET) {
                m.Start1 = v[2];
                m.End1 = v[3];
            }
            found(m);
            // An empty match advances one unit so the walk ends; an empty match at 3 resumes at 4.
            at = m.End > m.Start ? m.End : m.End + 1;
        }
    }

private:
    pcre2_code* FCode = nullptr;
};

const TPattern& DefineLine() {
    // MULTILINE makes ^ and $ line bounds, so a match is one whole line without its newline; \b
    // rejects "DEFINEX".
    static const TPattern p("^[ \\t]*DEFINE\\b.*$", PCRE2_MULTILINE | PCRE2_CASELESS);
    return p;
}

const TPattern& DefinedName() {
    // Matched everywhere, including inside quotes and comments.
    static const TPattern p("&&(\\w+)", 0);
    return p;
}

const TPattern& EqualsWithBlanks() {
    static const TPattern p("[ \\t]*=[ \\t]*", 0);
    return p;
}

// Quoted texts and comments match without group 1, so that a macro inside
// them is passed over; a macro matches with its name in group 1.
const TPattern& MacroOrSkipped() {
    // A match that starts at a quote or a comment consumes it whole, so "'a&&b' &c" gives the
    // quoted text without group 1, then "&c" with group 1 "c".
    static const TPattern p("'(?:[^']|'')*'|\"[^\"]*\"|--[^\\n]*|/\\*[\\s\\S]*?\\*/|&&?(\\w+)", 0);
    return p;
}

// Compares byte by byte, ignoring letter case.
bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Words as a command line has them: blanks separate, double quotes group
// and are removed.
std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : line) {
        // A quote only toggles grouping and is dropped, so `X="a b"` gives the one word `X=a b`,
        // and `""` gives an empty word.
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

}  // namespace

void TDefinedValuesParser::Parse(const std::string& text) {
    FDefinitions.clear();
    // For each DEFINE line, blanks around "=" are removed first, so `DEFINE X = 5 Y="a b"` becomes
    // `DEFINE X=5 Y="a b"`, whose words after the first give (X,5) and (Y,a b).
    DefineLine().ForEach(text, [&](const TPattern::TMatch& m) {
        const std::string line = text.substr(m.Start, m.End - m.Start);
        std::string joined;
        size_t last = 0;
        EqualsWithBlanks().ForEach(line, [&](const TPattern::TMatch& e) {
            joined += line.substr(last, e.Start - last) + "=";
            last = e.End;
        });
        joined += line.substr(last);
        const std::vector<std::string> words = SplitWords(joined);
        for (size_t i = 1; i < words.size(); ++i) {
            const size_t eq = words[i].find('=');
            // A word without "=" or starting with it is passed over; "X=" defines an empty value.
            if (eq == std::string::npos || eq == 0) continue;
            const std::string name = words[i].substr(0, eq);
            const std::string value = words[i].substr(eq + 1);
            // A repeated name keeps its first position and spelling but takes the later value.
            bool replaced = false;
            for (auto& d : FDefinitions)
                if (SameName(d.first, name)) {
                    d.second = value;
                    replaced = true;
                }
            if (!replaced) FDefinitions.emplace_back(name, value);
        }
    });
}

std::optional<std::string> TDefinedValuesParser::ValueOf(const std::string& name) const {
    for (const auto& d : FDefinitions)
        if (SameName(d.first, name)) return d.second;
    return std::nullopt;
}

std::string TDefinedValuesParser::Substitute(const std::string& text) const {
    // Without definitions, the text is returned without a scan.
    if (FDefinitions.empty()) return text;
    std::string out;
    size_t last = 0;
    DefinedName().ForEach(text, [&](const TPattern::TMatch& m) {
        const std::optional<std::string> value = ValueOf(text.substr(m.Start1, m.End1 - m.Start1));
        // An undefined "&&name" is left in place, so Prepare later treats it as a macro.
        if (!value) return;
        out += text.substr(last, m.Start - last) + *value;
        last = m.End;
    });
    return out + text.substr(last);
}

std::string TDefinedValuesParser::WithoutDefineLines(const std::string& text) {
    std::string out;
    size_t last = 0;
    DefineLine().ForEach(text, [&](const TPattern::TMatch& m) {
        out += text.substr(last, m.Start - last);
        last = m.End;
    });
    return out + text.substr(last);
}

std::vector<std::string> TDefinedValuesParser::FindMacros(const std::string& text) {
    std::vector<std::string> names;
    MacroOrSkipped().ForEach(text, [&](const TPattern::TMatch& m) {
        // Quoted texts and comments have no group 1 and are passed over.
        if (m.Start1 == std::string::npos) return;
        const std::string name = text.substr(m.Start1, m.End1 - m.Start1);
        for (const std::string& n : names)
            if (SameName(n, name)) return;
        names.push_back(name);
    });
    return names;
}

std::string TDefinedValuesParser::ReplaceMacro(const std::string& text, const std::string& name,
                                               const std::string& value) {
    std::string out;
    size_t last = 0;
    MacroOrSkipped().ForEach(text, [&](const TPattern::TMatch& m) {
        if (m.Start1 == std::string::npos || !SameName(text.substr(m.Start1, m.End1 - m.Start1), name)) return;
        // The whole match, including its one or two ampersands, is replaced.
        out += text.substr(last, m.Start - last) + value;
        last = m.End;
    });
    return out + text.substr(last);
}

std::string TDefinedValuesParser::Prepare(const std::string& text, const TAskValue& ask) {
    Parse(text);
    // Substitution runs before the DEFINE lines are emptied; emptying removes the line text but
    // keeps each newline.
    std::string result = WithoutDefineLines(Substitute(text));
    for (const std::string& name : FindMacros(result)) {
        // Each distinct name is asked once; if there is no callback or no answer, the macro
        // becomes empty.
        std::optional<std::string> value = ask ? ask(name) : std::nullopt;
        result = ReplaceMacro(result, name, value.value_or(""));
    }
    return result;
}
