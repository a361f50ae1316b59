// Oracle column types, DEFAULT clauses and identifier quoting.
#include "db/UOracleTableCreator.h"

#include "db/UDBUtils.h"
#include "db/UParseText.h"
#include "platform/UText.h"

#include <regex>

namespace {

// The text must be a number and nothing else: "1", "-2.5", ".5" and "1e3" match, while "", "1.2.3"
// and " 1" do not. The regex is built once.
bool IsPlainNumber(const std::string& text) {
    static const std::regex number(R"([+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?)");
    return std::regex_match(text, number);
}

}  // namespace

void TOracleTableCreator::FillDataTypes() {
    DataTypes = {"binary_double",
                 "binary_float",
                 "blob",
                 "clob",
                 "char(255)",
                 "date",
                 "long",
                 "long raw",
                 "nclob",
                 "number",
                 "nvarchar2(255)",
                 "raw(2000)",
                 "timestamp",
                 "timestamp with local time zone",
                 "timestamp with time zone",
                 "varchar2(255)"};
    DefaultFieldType = "nvarchar2(255)";
}

void TOracleTableCreator::FillLobTypes() { LobTypes = {"blob", "clob", "long", "long raw", "nclob"}; }

std::string TOracleTableCreator::AdjustNameCase(const std::string& name) const { return UnicodeUpperText(name); }

// Embedded quotes are doubled, so a"b becomes "a""b".
std::string TOracleTableCreator::QuoteName(const std::string& name) const {
    return "\"" + parsetext::ReplaceAll(name, "\"", "\"\"") + "\"";
}

std::string TOracleTableCreator::GetDefaultClause() const {
    // The type is trimmed and lower-cased, so " DATE " also gets sysdate whatever the value is.
    const std::string type = LowerText(TrimText(FieldInfo.DataType));
    const std::string& value = FieldInfo.DefaultValue;
    if (type == "date") return " DEFAULT sysdate ";
    if (ContainsText(type, "timestamp")) return " DEFAULT CURRENT_TIMESTAMP ";
    // Only the exact type number(1) takes booleans or bare numbers. For "number" or "number(10)",
    // a default of 5 is written as '5'.
    if (type == "number(1)") {
        if (parsetext::EqualsNoCase(value, "false")) return " DEFAULT 0 ";
        if (parsetext::EqualsNoCase(value, "true")) return " DEFAULT 1 ";
        if (IsPlainNumber(value)) return " DEFAULT " + value + " ";
    }
    return " DEFAULT '" + QuoteString(value) + "' ";
}
