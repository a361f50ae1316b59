// The generic dialect: names as they are, standard string escaping, ":name"
// placeholders and no date functions.
#include "db/UDBHelper.h"

#include "db/UParseText.h"

#include <stdexcept>

std::string DoubleQuotedName(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        // E.g. a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string TDBHelper::QuoteName(const std::string& name) const { return name; }

std::string TDBHelper::QuoteString(const std::string& text) const {
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        // E.g. O'Neil gives O''Neil.
        if (c == '\'') out += '\'';
        out += c;
    }
    return out;
}

std::string TDBHelper::TextLiteral(const std::string& text) const {
    std::string out;
    AppendTextLiteral(out, text);
    return out;
}

void TDBHelper::AppendTextLiteral(std::string& out, std::string_view text) const {
    out.reserve(out.size() + text.size() + 2);
    out += '\'';
    size_t run = 0;  // start of the stretch not yet written
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char u = static_cast<unsigned char>(text[i]);
        if (u == '\'') {
            // The pending stretch is written through the quote, then the quote is written again:
            // a'b gives 'a''b'.
            out.append(text.data() + run, i + 1 - run);
            out += '\'';
            run = i + 1;
        } else if ((u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0x7F) {
            out.append(text.data() + run, i - run);
            out += "'||";
            out += CharFunction();
            out += '(';
            out += std::to_string(u);
            out += ")||'";
            run = i + 1;
        }
    }
    // The rest after the last special character is copied in one append; an empty text gives ''.
    out.append(text.data() + run, text.size() - run);
    out += '\'';
}

std::string TDBHelper::BuildUpsertSQL(const std::string&, const std::string&, const std::vector<std::string>&,
                                      const std::vector<std::string>&, const std::string&) const {
    throw std::runtime_error(AbstractErrorMessage);
}

std::string TDBHelper::ParamPlaceholder(const std::string& paramName, const std::string&) const {
    return ":" + paramName;
}

std::string TDBHelper::LobParamPlaceholder(const std::string& paramName, const std::string&) const {
    return ":" + paramName;
}

bool TDBHelper::HasStringToDateFunction() const { throw std::runtime_error(AbstractErrorMessage); }

std::string TDBHelper::GetStringToDateFunction(TFieldType) const {
    // The generic HasStringToDateFunction throws AbstractErrorMessage, so this call throws unless
    // a kind overrides it; a kind that reports a function without overriding this method gets the
    // ClassName message.
    if (HasStringToDateFunction())
        throw std::runtime_error("Class: " + ClassName() + " Should implement GetStringToDateFunction");
    return "";
}

std::string TDBHelper::DateColumnExpr(const std::string& column, const std::string&) const { return QuoteName(column); }

std::string TDBHelper::NumberColumnExpr(const std::string& column, const std::string&) const {
    return QuoteName(column);
}

std::string TDBHelper::QualifyName(const std::string& schema, const std::string& table) const {
    // E.g. schema " hr " and table "emp" give hr.emp with the generic QuoteName.
    std::string result = QuoteName(parsetext::Trim(table));
    const std::string s = parsetext::Trim(schema);
    if (!s.empty()) result = QuoteName(s) + "." + result;
    return result;
}

std::string TDBHelper::QuoteNameList(const std::vector<std::string>& names) const {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out += ",";
        out += QuoteName(names[i]);
    }
    return out;
}
