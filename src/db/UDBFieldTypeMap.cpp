/*
 * Maps catalogue type texts from one database kind to another through generic type words.
 * SetSourceKind and SetDestKind normalise a kind and select its lookup table, or none. ConvertType
 * splits a type text into a base and an argument part, maps the base to a generic word and then to
 * the destination word. It copies the arguments onto sized types and caps sizes with
 * FitOracleLimits. MapTypes copies the list unchanged when both kinds match and otherwise converts
 * each type.
 */
#include "db/UDBFieldTypeMap.h"

#include "core/ULogger.h"
#include "core/UClassRegistry.h"
#include "db/UDBUtils.h"

#include <cstdlib>

namespace {

using TTable = std::map<std::string, std::string>;

const TTable& OracleToGeneric() {
    static const TTable t = {
        {"varchar2", "string"},     {"varchar", "string"},      {"nvarchar2", "widestring"},
        {"char", "fixedchar"},      {"nchar", "fixedwidechar"}, {"number", "numeric"},
        {"integer", "integer"},     {"float", "float"},         {"binary_float", "float"},
        {"binary_double", "float"}, {"date", "datetime"},       {"timestamp", "timestamp"},
        {"clob", "memo"},           {"nclob", "widememo"},      {"long", "memo"},
        {"blob", "blob"},           {"raw", "bytes"},           {"long raw", "blob"},
    };
    return t;
}

// The DBF catalogue's column types (the SQL layer's words). Texts are wide
// (character lengths, any script); a memo keeps any length.
const TTable& DBFToGeneric() {
    static const TTable t = {
        {"varchar", "widestring"}, {"text", "memo"},           {"bigint", "numeric"},  {"integer", "numeric"},
        {"float", "numeric"},      {"numeric", "numeric"},     {"money", "numeric"},   {"date", "datetime"},
        {"datetime", "datetime"},  {"timestamp", "timestamp"}, {"boolean", "boolean"}, {"varbytes", "bytes"},
        {"blob", "blob"},
    };
    return t;
}

const TTable& GenericToOracle() {
    static const TTable t = {
        {"string", "varchar2"},     {"widestring", "nvarchar2"}, {"fixedchar", "char"},
        {"fixedwidechar", "nchar"}, {"numeric", "number"},       {"integer", "number"},
        {"float", "float"},         {"datetime", "date"},        {"timestamp", "timestamp"},
        {"memo", "clob"},           {"widememo", "nclob"},       {"blob", "blob"},
        {"bytes", "raw"},           {"boolean", "number(1)"},
    };
    return t;
}

const TTable* SourceTableOf(const std::string& kind) {
    if (kind == "oracle") return &OracleToGeneric();
    if (kind == "dbf") return &DBFToGeneric();
    return nullptr;
}
// Only Oracle has a destination table, so any other destination makes ConvertType return empty.
const TTable* DestTableOf(const std::string& kind) { return kind == "oracle" ? &GenericToOracle() : nullptr; }

// Both setters store kinds in this form, and the comparisons here use lower-case names such as
// "oracle" and "dbf".
std::string KindKey(const std::string& kind) { return LowerText(NormalizeDBKind(kind)); }

// A sized type beyond Oracle's limits becomes the unbounded type that holds
// the same values, so that no value is refused for its size.
std::string FitOracleLimits(const std::string& type) {
    const size_t paren = type.find('(');
    if (paren == std::string::npos) return type;
    const std::string base = type.substr(0, paren);
    // strtol reads the leading digits, so "number(10,2)" gives 10; no digits give 0, which passes
    // every limit.
    const long size = std::strtol(type.c_str() + paren + 1, nullptr, 10);
    // E.g. nvarchar2(3000) becomes nclob, varchar2(4000) stays as it is, and number(40) becomes
    // plain number.
    if (base == "nvarchar2" && size > 2000) return "nclob";
    if ((base == "varchar2" || base == "char") && size > 4000) return "clob";
    if (base == "nchar" && size > 1000) return "nclob";
    if (base == "raw" && size > 2000) return "blob";
    if (base == "number" && size > 38) return "number";
    return type;
}

}  // namespace

void TDBFieldTypeMap::SetSourceKind(const std::string& kind) {
    FSourceKind = KindKey(kind);
    // An unknown kind leaves the table null, which makes ConvertType return empty.
    FSourceTable = SourceTableOf(FSourceKind);
}

void TDBFieldTypeMap::SetDestKind(const std::string& kind) {
    FDestKind = KindKey(kind);
    FDestTable = DestTableOf(FDestKind);
}

std::string TDBFieldTypeMap::ConvertType(const std::string& typeText) {
    std::string result;
    if (FSourceTable && FDestTable) {
        // Matching ignores case and outer blanks: " VARCHAR(30) " splits into base "varchar" and
        // arguments "(30)".
        const std::string lower = LowerText(TrimText(typeText));
        const size_t paren = lower.find('(');
        const std::string base = TrimText(lower.substr(0, paren));
        // The arguments keep their parentheses, so they can be appended as they are.
        const std::string args = paren == std::string::npos ? "" : lower.substr(paren);
        if (auto g = FSourceTable->find(base); g != FSourceTable->end()) {
            if (auto d = FDestTable->find(g->second); d != FDestTable->end()) {
                result = d->second;
                // A DBF number's width and decimals describe how it is shown,
                // not what the field holds (the text may carry more decimals
                // or an exponent): a created column never rounds it.
                const bool dbfNumber = FSourceKind == "dbf" && g->second == "numeric";
                // E.g. DBF varchar(30) maps through widestring to nvarchar2, which is sized,
                // giving nvarchar2(30); DBF numeric(10,2) maps to plain number.
                const bool sized = !dbfNumber && (ContainsText(result, "char") || result == "raw" ||
                                                  result == "number" || result == "timestamp");
                // "(,)" carries no size, so "number(,)" gives plain number.
                if (sized && !args.empty() && args != "(,)") result += args;
                result = FitOracleLimits(result);
            }
        }
    }
    // Also logged when nothing matched, with an empty result.
    TLog::Global().Info("TDBFieldTypeMap.ConvertType: " + FSourceKind + " " + typeText + " => " + FDestKind + " " +
                        result);
    return result;
}

TNameValueList TDBFieldTypeMap::MapTypes(const TNameValueList& types) {
    TNameValueList out;
    // Equal kinds skip the tables, so types pass even for kinds without a table.
    if (FSourceKind == FDestKind) {
        for (const auto& [name, type] : types.Items())
            out.SetValue(name, FDestKind == "oracle" && type == "number(,)" ? "number" : type);
        return out;
    }
    for (const auto& [name, type] : types.Items()) out.SetValue(name, ConvertType(type));
    return out;
}
