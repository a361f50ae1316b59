// Number text classification and rewriting.
#include "db/UNumberFormatParser.h"

#include "db/UParseText.h"

#include <stdexcept>

using namespace parsetext;

std::string NumberFormatName(TNumberFormat format) {
    switch (format) {
        case nfUndefined: return "nfUndefined";
        case nfNethedland: return "nfNethedland";
        case nfBoolean: return "nfBoolean";
        case nfHex: return "nfHex";
        case nfDollar: return "nfDollar";
        case nfNumberInt: return "nfNumberInt";
        case nfNumberLong: return "nfNumberLong";
        case nfNormal: return "nfNormal";
    }
    return "nfUndefined";
}

TNumberFormatParser::TNumberFormatParser() : DecimalSeparator(TLocaleFormatSettings::Current().DecimalSeparator) {}

TNumberFormatParser::TNumberFormatParser(std::string decimalSeparator)
    : DecimalSeparator(std::move(decimalSeparator)) {}

namespace {

bool IsBooleanWord(const std::string& text) {
    const std::string t = Lower(Trim(text));
    return t == "true" || t == "false" || t == "y" || t == "n" || t == "yes" || t == "no" || t == "是" || t == "否";
}

bool IsTrueWord(const std::string& text) {
    const std::string t = Lower(Trim(text));
    return t == "true" || t == "y" || t == "yes" || t == "是";
}

bool IsHex(const std::string& text) {
    bool letter = false;
    for (char c : text) {
        if (c >= 'A' && c <= 'F') letter = true;
        else if (c < '0' || c > '9') return false;
    }
    return letter;
}

std::string HexToDecimal(const std::string& text) {
    size_t i = 0;
    while (i + 1 < text.size() && text[i] == '0') ++i;
    if (text.size() - i > 16) throw std::runtime_error("'" + text + "' is not a valid integer value");
    unsigned long long v = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'A' + 10);
    }
    return std::to_string(v);
}

// The part after the wrapper's opening text, with one trailing ")" removed.
std::string Unwrap(const std::string& text, const std::string& name) {
    std::string t = Trim(text);
    size_t open = t.find(name + "(");
    std::string inner = open != std::string::npos ? t.substr(open + name.size() + 1) : t.substr(name.size());
    if (EndsWith(inner, ")")) inner.pop_back();
    return inner;
}

// A comma with no full stop after it is the decimal mark: full stops are
// thousands separators and go, the comma becomes a full stop. A trailing-minus
// text written with a decimal point keeps it (12.5- is -12.5), and one with
// a full stop after its comma (1,234.50-) only loses the thousands commas.
// Without any comma, full stops count as thousands separators only where
// the locale's own decimal separator is a comma.
std::string RewriteDecimalComma(const std::string& text, const std::string& decimalSeparator) {
    size_t comma = text.find(',');
    if (comma == std::string::npos) {
        if (decimalSeparator == ",") return ReplaceAll(text, ".", "");
        return text;
    }
    if (text.find('.', comma) != std::string::npos) return ReplaceAll(text, ",", "");
    return ReplaceAll(ReplaceAll(text, ".", ""), ",", ".");
}

}  // namespace

TNumberFormat TNumberFormatParser::DetectNumberFormat(const std::string& text) const {
    if (EndsWith(text, "-")) return nfNethedland;
    size_t comma = text.find(',');
    if (comma != std::string::npos && comma + 1 < text.size()) {
        const std::string after = text.substr(comma + 1);
        // A full stop after the first comma marks that comma as a thousands
        // separator (1,234.50), never as a decimal comma.
        if (!Contains(after, ".")) {
            if (after.size() == 3) {
                if (text.substr(0, comma) == "0" || DecimalSeparator == ",") return nfNethedland;
            } else if (!Contains(after, ",")) {
                return nfNethedland;
            }
        }
    }
    if (IsBooleanWord(text)) return nfBoolean;
    if (IsHex(text)) return nfHex;
    const std::string trimmed = Trim(text);
    if (StartsWith(trimmed, "$")) return nfDollar;
    if (StartsWith(trimmed, "NumberInt")) return nfNumberInt;
    if (StartsWith(trimmed, "NumberLong")) return nfNumberLong;
    return nfNormal;
}

std::string TNumberFormatParser::NormalizeNumber(const std::string& text, TNumberFormat format,
                                                 const std::string& mode) const {
    const bool db = mode == "DB";
    std::string r = text;
    switch (format) {
        case nfNethedland:
            if (db || DecimalSeparator != ",") {
                if (EndsWith(r, "-")) r = "-" + r.substr(0, r.find('-'));
                r = RewriteDecimalComma(r, DecimalSeparator);
            }
            break;
        case nfBoolean: r = IsTrueWord(r) ? "1" : "0"; break;
        case nfHex: r = HexToDecimal(r); break;
        case nfDollar: {
            size_t dollar = r.find('$');
            if (dollar != std::string::npos) r = r.substr(dollar + 1);
            break;
        }
        case nfNumberInt: r = Unwrap(r, "NumberInt"); break;
        case nfNumberLong: r = Unwrap(r, "NumberLong"); break;
        case nfNormal:
        case nfUndefined:
            if (!db && DecimalSeparator == ",") r = ReplaceAll(r, ".", ",");
            else r = ReplaceAll(r, ",", "");
            break;
    }
    if (!db && !DecimalSeparator.empty() && DecimalSeparator != ",") r = ReplaceAll(r, ".", DecimalSeparator);
    r = Trim(Unquote(Unquote(Trim(r), '\''), '"'));
    return r;
}
