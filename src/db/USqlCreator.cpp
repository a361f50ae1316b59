// Statement building for one destination table and the literal form of a
// row's values for SQL files.
#include "db/USqlCreator.h"

#include "core/UClassRegistry.h"
#include "core/ULogger.h"
#include "db/UParseText.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <strings.h>

using parsetext::Lower;
using parsetext::ReplaceAll;
using parsetext::Trim;
using parsetext::Upper;

namespace {

constexpr int ParamNameLimit = 30;
constexpr int SuffixRoom = 4;

bool SameNoCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

bool ContainsNoCase(const std::vector<std::string>& list, const std::string& name) {
    for (const std::string& s : list)
        if (SameNoCase(s, name)) return true;
    return false;
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

TDateFieldType DateFieldTypeOf(TFieldType t) {
    switch (t) {
        case TFieldType::ftDate: return dftDate;
        case TFieldType::ftTime: return dftTime;
        case TFieldType::ftDateTime: return dftDateTime;
        case TFieldType::ftTimeStamp:
        case TFieldType::ftOraTimeStamp: return dftTimeStamp;
        case TFieldType::ftTimeStampOffset: return dftTimeStampOffset;
        default: return dftOther;
    }
}

// Copies a quoted stretch (closing quote doubled inside) starting at
// text[i] == open; returns the index after it.
size_t SkipQuoted(const std::string& text, size_t i, char close, std::string& out) {
    out += text[i++];
    while (i < text.size()) {
        out += text[i];
        if (text[i] == close) {
            if (close != ']' && i + 1 < text.size() && text[i + 1] == close) {
                out += text[++i];
                ++i;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

// Replaces every occurrence of `from` that stands outside quoted text
// ('...'), quoted names ("..." and [...]) and inside no longer name.
std::string ReplacePlaceholder(const std::string& statement, const std::string& from, const std::string& to) {
    if (from.empty()) return statement;
    std::string out;
    out.reserve(statement.size());
    size_t i = 0;
    const bool identEnd = IsNameChar(from.back());
    while (i < statement.size()) {
        if (statement.compare(i, from.size(), from) == 0 &&
            (i == 0 || !IsNameChar(statement[i - 1]) || !IsNameChar(from[0])) &&
            (!identEnd || i + from.size() >= statement.size() || !IsNameChar(statement[i + from.size()]))) {
            out += to;
            i += from.size();
            continue;
        }
        const char c = statement[i];
        if (c == '\'') i = SkipQuoted(statement, i, '\'', out);
        else if (c == '"') i = SkipQuoted(statement, i, '"', out);
        else if (c == '[') i = SkipQuoted(statement, i, ']', out);
        else out += statement[i++];
    }
    return out;
}

// A plain SQL number: optional sign, digits with at most one ".", optional
// exponent.
bool IsSqlNumber(const std::string& s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    size_t digits = 0;
    bool dot = false;
    for (; i < s.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(s[i]))) ++digits;
        else if (s[i] == '.' && !dot) dot = true;
        else break;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        size_t exp = 0;
        for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) ++exp;
        if (exp == 0) return false;
    }
    return i == s.size();
}

std::string ShortestNumber(const std::string& text) {
    const std::string t = Trim(text);
    if (!IsSqlNumber(t)) throw std::runtime_error("'" + text + "' is not a valid floating point value");
    double d = std::strtod(t.c_str(), nullptr);
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, res.ptr);
}

}  // namespace

TSqlCreator::TSqlCreator() : NumberParser(std::make_unique<TNumberFormatParser>()) {}
TSqlCreator::~TSqlCreator() = default;

const TDBTableStruct& TSqlCreator::Struct() const {
    if (!TableStruct) throw std::runtime_error("TSqlCreator has no table structure");
    return *TableStruct;
}

const std::string& TSqlCreator::FieldNameAt(int index) const {
    return Struct().FieldNames.at(static_cast<size_t>(index));
}

void TSqlCreator::SetTableStruct(TDBTableStruct* tableStruct) {
    TableStruct = tableStruct;
    if (tableStruct && !tableStruct->DBType.empty())
        DBHelper = CreateKindObject<TDBHelper>(tableStruct->DBType, "DBHelper", "TDBHelper");
    else DBHelper = std::make_unique<TDBHelper>();
}

void TSqlCreator::SetTypedNumberColumns(const std::map<std::string, TFieldType, TNoCaseLess>& fieldTypes) {
    TypedNumberColumns.clear();
    for (const auto& [name, type] : fieldTypes)
        if (IsNumberClassType(type)) TypedNumberColumns.push_back(name);
}

void TSqlCreator::ReadSourceSampleForToFile(const std::vector<std::vector<std::string>>& rows) {
    if (!TableStruct) throw std::runtime_error("TSqlCreator has no table structure");
    TableStruct->ReadSourceSampleForToFile(rows);
    DateColumns.clear();
    for (const auto& [name, format] : TableStruct->DateFormats.Items()) DateColumns.push_back(name);
}

std::string TSqlCreator::BaseParamName(const std::string& column) {
    std::string name;
    for (size_t i = 0; i < column.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(column[i]);
        if (c == '\r' || c == '\n') continue;
        if (c == '/') break;
        if (c >= 0x80) {
            // One "_" for a whole UTF-8 character.
            while (i + 1 < column.size() && (static_cast<unsigned char>(column[i + 1]) & 0xC0) == 0x80) ++i;
            name += '_';
        } else {
            name += IsNameChar(static_cast<char>(c)) ? static_cast<char>(c) : '_';
        }
    }
    name = "p_" + name;
    if (name.size() > 28) name.resize(28);
    return name + "_0";
}

std::string TSqlCreator::NextUniqueName(const std::string& name) {
    const size_t k = ParamNameLimit - SuffixRoom;
    if (name.size() <= k) return name + "_1";
    const std::string head = name.substr(0, k);
    const std::string tail = name.substr(k);
    if (tail.size() > 1 && tail[0] == '_') {
        const std::string digits = tail.substr(1);
        long long n = 0;
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (ec == std::errc() && p == digits.data() + digits.size()) return head + "_" + std::to_string(n + 1);
    }
    return head + "_1";
}

void TSqlCreator::MakeParamNames() {
    ParamNames.clear();
    for (const std::string& column : Struct().FieldNames) {
        std::string name = BaseParamName(column);
        while (ContainsNoCase(ParamNames, name)) name = NextUniqueName(name);
        ParamNames.push_back(name);
    }
}

void TSqlCreator::ClassifyColumns() {
    const TDBTableStruct& s = Struct();
    DateColumns.clear();
    NumberColumns.clear();
    LobColumns.clear();
    if (s.FieldTypes.empty()) {
        for (const auto& [name, format] : s.DateFormats.Items()) DateColumns.push_back(name);
        NumberColumns = TypedNumberColumns.empty() ? s.NumberFields : TypedNumberColumns;
        return;
    }
    for (const std::string& name : s.FieldNames) {
        const auto it = s.FieldTypes.find(name);
        if (it == s.FieldTypes.end()) continue;
        if (IsDateTimeType(it->second)) DateColumns.push_back(name);
        else if (IsNumberClassType(it->second)) NumberColumns.push_back(name);
        else if (IsBlobType(it->second)) LobColumns.push_back(name);
    }
}

void TSqlCreator::PrepareColumns() {
    if (!DBHelper) SetTableStruct(TableStruct);
    Struct().DateFormatParser->DetectFormat("");
    MakeParamNames();
    ClassifyColumns();
    NumberFormats.assign(Struct().FieldNames.size(), nfUndefined);
    Placeholders.clear();
    for (size_t i = 0; i < Struct().FieldNames.size(); ++i) Placeholders.push_back(PlaceholderOf(static_cast<int>(i)));
}

std::string TSqlCreator::PlaceholderOf(int index) const {
    const std::string& p = ParamNames.at(static_cast<size_t>(index));
    const std::string& n = FieldNameAt(index);
    const std::string t = Struct().FieldDBTypes.Value(n);
    if (IsLobColumn(n)) return t.empty() ? ":" + p : DBHelper->LobParamPlaceholder(p, t);
    if (IsDateColumn(n)) return DatePlaceholder(index);
    return PlainPlaceholder(index);
}

std::string TSqlCreator::PlainPlaceholder(int index) const {
    const std::string& p = ParamNames.at(static_cast<size_t>(index));
    const std::string t = Struct().FieldDBTypes.Value(FieldNameAt(index));
    return t.empty() ? ":" + p : DBHelper->ParamPlaceholder(p, t);
}

bool TSqlCreator::ConvertsDateOnServer(int index) const {
    return IsDateColumn(FieldNameAt(index)) && Placeholders.at(static_cast<size_t>(index)) != PlainPlaceholder(index);
}

std::string TSqlCreator::DatePlaceholder(int index) const {
    const std::string& p = ParamNames.at(static_cast<size_t>(index));
    const std::string& n = FieldNameAt(index);
    const std::string plain = PlainPlaceholder(index);
    if (!DBHelper->HasStringToDateFunction()) return plain;
    const TDBTableStruct& s = Struct();
    TFieldType ft = TFieldType::ftDateTime;
    if (!s.FieldTypes.empty()) {
        const auto it = s.FieldTypes.find(n);
        ft = it == s.FieldTypes.end() ? TFieldType::ftUnknown : it->second;
    }
    const std::string f = s.DateFormatParser->ToSqlExpression(s.DateFormats.Value(n), DateFieldTypeOf(ft));
    if (Trim(f).empty() || Lower(f) == "auto detect") return plain;
    const size_t at = f.find("ParamName");
    // The parser writes the mask into its expression as it is.
    if (at != std::string::npos && s.DateFormats.Value(n).find('\'') != std::string::npos)
        throw std::runtime_error("TSqlCreator, the date format of " + n +
                                 " must not contain a quote: " + s.DateFormats.Value(n));
    if (at == std::string::npos)
        return DBHelper->GetStringToDateFunction(ft) + "(:" + p + ",'" + DBHelper->QuoteString(f) + "')";
    return f.substr(0, at) + ":" + p + f.substr(at + 9);
}

std::string TSqlCreator::BuildWriteSQL() {
    PrepareColumns();
    const TDBTableStruct& s = Struct();
    const std::string load = Lower(s.LoadType);
    if (load == "update") return BuildUpdateSQL();
    if (load == "upsert") {
        if (s.IndexOfField(s.UpdateKey) < 0)
            throw std::runtime_error("TSqlCreator.BuildUpsertSQL, the update key " + s.UpdateKey +
                                     " is not a column of " + s.TableName);
        return DBHelper->BuildUpsertSQL(s.SchemaName, s.TableName, Placeholders, s.FieldNames, s.UpdateKey);
    }
    return BuildInsertSQL();
}

std::string TSqlCreator::BuildInsertSQL() const {
    const TDBTableStruct& s = Struct();
    std::string columns, values;
    for (size_t i = 0; i < s.FieldNames.size(); ++i) {
        if (i) {
            columns += ",";
            values += ",";
        }
        columns += QuoteColumn(s.FieldNames[i]);
        values += Placeholders.at(i);
    }
    return "insert into " + QualifiedTableName() + " (" + columns + ") \r\n  values (" + values + ") ";
}

std::string TSqlCreator::BuildUpdateSQL() const {
    const TDBTableStruct& s = Struct();
    int key = -1;
    std::string set;
    for (size_t i = 0; i < s.FieldNames.size(); ++i) {
        if (Upper(s.FieldNames[i]) == Upper(s.UpdateKey)) {
            if (key < 0) key = static_cast<int>(i);
            continue;
        }
        if (!set.empty()) set += ",";
        set += QuoteColumn(s.FieldNames[i]) + "=" + Placeholders.at(i);
    }
    // Without its key an update would change every row of the table.
    if (key < 0)
        throw std::runtime_error("TSqlCreator.BuildUpdateSQL, the update key " + s.UpdateKey + " is not a column of " +
                                 s.TableName);
    return "update " + QualifiedTableName() + " set " + set + "\r\nwhere " + QuoteColumn(s.FieldNames[key]) + "=" +
           Placeholders.at(static_cast<size_t>(key)) + " ";
}

std::string TSqlCreator::BuildDeleteSQL() const { return "delete from " + QualifiedTableName(); }

std::string TSqlCreator::QualifiedTableName() const {
    return DBHelper->QualifyName(Struct().SchemaName, Struct().TableName);
}

std::string TSqlCreator::QuoteColumn(const std::string& name) const { return DBHelper->QuoteName(name); }

std::string TSqlCreator::ParamName(int index) const { return ParamNames.at(static_cast<size_t>(index)); }

TFieldType TSqlCreator::FieldTypeAt(int index) const {
    const auto& types = Struct().FieldTypes;
    const auto it = types.find(FieldNameAt(index));
    return it == types.end() ? TFieldType::ftUnknown : it->second;
}

bool TSqlCreator::IsDateColumn(const std::string& name) const { return ContainsNoCase(DateColumns, name); }
bool TSqlCreator::IsNumberColumn(const std::string& name) const { return ContainsNoCase(NumberColumns, name); }
bool TSqlCreator::IsLobColumn(const std::string& name) const { return ContainsNoCase(LobColumns, name); }

bool TSqlCreator::HasDBType(const std::string& typeName) const {
    for (const auto& [name, type] : Struct().FieldDBTypes.Items())
        if (type == typeName) return true;
    return false;
}

bool TSqlCreator::IsNullMarker(const std::string& column, const std::string& value) const {
    const TNameValueList& nulls = Struct().NullValues;
    return nulls.Has(column) && Upper(value) == Upper(nulls.Value(column));
}

bool TSqlCreator::IsNullDateText(const std::string& text) {
    if (text.empty() || text == "null" || Upper(text) == "N/A") return true;
    // Texts that are no date at all; 1899-12-30 and 1900-01-01 are real
    // dates (readers hand on a blank date as an empty text).
    for (const char* t : {"0000-00-00 00:00:00.0", "0000-00-00 00:00:00.0 00:00", "00-00-0000", "0/0/0 0:0:0.0"})
        if (text == t) return true;
    return false;
}

std::string TSqlCreator::ConvertDateText(const std::string& column, const std::string& value) const {
    const TDBTableStruct& s = Struct();
    return s.DateFormatParser->PrepareDateValue(value, s.DateFormatParser->GetMask(s.DateFormats.Value(column)));
}

std::string TSqlCreator::ParseNumber(int index, const std::string& value, const std::string& context) {
    const size_t i = static_cast<size_t>(index);
    if (NumberFormats.size() <= i) NumberFormats.resize(Struct().FieldNames.size(), nfUndefined);
    if (NumberFormats.at(i) == nfUndefined) {
        NumberFormats[i] = NumberParser->DetectNumberFormat(value);
        TLog::Global().Debug("In TSqlCreator.ParseNumber, " + FieldNameAt(index) + " => " +
                             NumberFormatName(NumberFormats[i]));
    }
    return NumberParser->NormalizeNumber(value, NumberFormats[i], context);
}

std::string TSqlCreator::BindLiteral(const std::string& statement, int index, const std::string& value) {
    const std::string& n = FieldNameAt(index);
    std::string search = ":" + ParamNames.at(static_cast<size_t>(index));
    std::string v = IsNullMarker(n, value) ? std::string("null") : value;
    v = ReplaceAll(v, "'&", "&");
    v = ReplaceAll(ReplaceAll(v, "\r", " "), "\n", " ");
    // Values are escaped where they are written into quotes, after every
    // other rewriting, so nothing can reopen a literal.
    const std::string r = Trim(Lower(v));
    std::string literal;
    if (IsDateColumn(n)) {
        if (IsNullDateText(r)) {
            search = DatePlaceholder(index);
            literal = "null";
        } else if (!DBHelper->CurrentDateFunction().empty() && r == DBHelper->CurrentDateFunction()) {
            search = DatePlaceholder(index);
            literal = r;
        } else {
            literal = "'" + DBHelper->QuoteString(ConvertDateText(n, v)) + "'";
        }
    } else if (FieldTypeAt(index) == TFieldType::ftBoolean) {
        if (v.empty()) {
            literal = "null";
        } else {
            const std::string num = Trim(ParseNumber(index, v, "SQL"));
            long long x = 0;
            auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), x);
            if (ec != std::errc() || p != num.data() + num.size())
                throw std::runtime_error("'" + value + "' is not a valid integer value");
            literal = std::to_string(x);
        }
    } else if (IsNumberColumn(n)) {
        std::string nv = v;
        const size_t open = r.find('(');
        if (open != std::string::npos) {
            const size_t close = r.find(')', open + 1);
            nv = r.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        }
        const std::string nr = Trim(Lower(nv));
        static const char* const nulls[] = {"null", "n/a", "na", "nan", "-", "--", ""};
        bool isNull = false;
        for (const char* t : nulls)
            if (nr == t) isNull = true;
        if (isNull) {
            literal = "null";
        } else {
            std::string parsed = ParseNumber(index, nv, "SQL");
            // A decimal comma would split the value into two in a values list.
            // The parser writes it in the local form: "." groups, "," decimals.
            if (NumberParser->DecimalSeparator == ",") parsed = ReplaceAll(ReplaceAll(parsed, ".", ""), ",", ".");
            literal = ShortestNumber(parsed);
        }
    } else {
        literal = r == "null" ? std::string("null") : DBHelper->TextLiteral(v);
    }
    return ReplacePlaceholder(statement, search, literal);
}
