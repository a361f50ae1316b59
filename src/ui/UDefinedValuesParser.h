// Substitution variables of the SQL window's text. A line whose first word is
// DEFINE (any case) defines name=value pairs ("DEFINE X = 5 Y=\"a b\"");
// every "&&name" of a defined name is replaced by its value anywhere in the
// text; any "&name" or "&&name" left outside quotes and comments is a macro
// whose value the caller asks for. The DEFINE lines themselves are commands
// of the window and never reach the database: the text to run has them as
// empty lines, so that line numbers stay those of the editor.
// Invariants: names compare case-insensitively; a later definition of a name
// replaces the earlier one.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TDefinedValuesParser {
public:
    using TAskValue = std::function<std::optional<std::string>(const std::string& name)>;

    // Reads the DEFINE lines of the text into the definitions (which start empty).
    void Parse(const std::string& text);
    const std::vector<std::pair<std::string, std::string>>& Definitions() const { return FDefinitions; }
    // The value of a defined name, or nothing.
    std::optional<std::string> ValueOf(const std::string& name) const;
    // Every "&&name" of a defined name replaced by its value.
    std::string Substitute(const std::string& text) const;

    static std::string WithoutDefineLines(const std::string& text);
    // Distinct names of "&name" and "&&name" outside quotes and comments, in
    // order of first appearance (the first spelling of each).
    static std::vector<std::string> FindMacros(const std::string& text);
    // Every "&name" and "&&name" of that name outside quotes and comments
    // replaced by the value.
    static std::string ReplaceMacro(const std::string& text, const std::string& name, const std::string& value);

    // The whole treatment: definitions, substitution, the macros asked one
    // by one (no answer: empty value), DEFINE lines blanked.
    std::string Prepare(const std::string& text, const TAskValue& ask);

private:
    std::vector<std::pair<std::string, std::string>> FDefinitions;
};
