#include "db/UDBFieldTypeMap.h"

#include "app/ULogger.h"
#include "app/UClassRegistry.h"
#include "db/UDBUtils.h"

namespace {

using TTable = std::map<std::string, std::string>;

const TTable& OracleToGeneric() {
    static const TTable t = {
        {"varchar2", "string"},   {"varchar", "string"},     {"nvarchar2", "widestring"}, {"char", "fixedchar"},
        {"nchar", "fixedwidechar"}, {"number", "numeric"},   {"integer", "integer"},      {"float", "float"},
        {"binary_float", "float"}, {"binary_double", "float"}, {"date", "datetime"},     {"timestamp", "timestamp"},
        {"clob", "memo"},         {"nclob", "widememo"},     {"long", "memo"},            {"blob", "blob"},
        {"raw", "bytes"},         {"long raw", "blob"},
    };
    return t;
}

const TTable& GenericToOracle() {
    static const TTable t = {
        {"string", "varchar2"},     {"widestring", "nvarchar2"}, {"fixedchar", "char"}, {"fixedwidechar", "nchar"},
        {"numeric", "number"},      {"integer", "number"},       {"float", "float"},    {"datetime", "date"},
        {"timestamp", "timestamp"}, {"memo", "clob"},            {"widememo", "nclob"}, {"blob", "blob"},
        {"bytes", "raw"},
    };
    return t;
}

const TTable* SourceTableOf(const std::string& kind) { return kind == "oracle" ? &OracleToGeneric() : nullptr; }
const TTable* DestTableOf(const std::string& kind) { return kind == "oracle" ? &GenericToOracle() : nullptr; }

std::string KindKey(const std::string& kind) { return LowerText(NormalizeDBKind(kind)); }

}  // namespace

void TDBFieldTypeMap::SetSourceKind(const std::string& kind) {
    FSourceKind = KindKey(kind);
    FSourceTable = SourceTableOf(FSourceKind);
}

void TDBFieldTypeMap::SetDestKind(const std::string& kind) {
    FDestKind = KindKey(kind);
    FDestTable = DestTableOf(FDestKind);
}

std::string TDBFieldTypeMap::ConvertType(const std::string& typeText) {
    std::string result;
    if (FSourceTable && FDestTable) {
        const std::string lower = LowerText(TrimText(typeText));
        const size_t paren = lower.find('(');
        const std::string base = TrimText(lower.substr(0, paren));
        const std::string args = paren == std::string::npos ? "" : lower.substr(paren);
        if (auto g = FSourceTable->find(base); g != FSourceTable->end()) {
            if (auto d = FDestTable->find(g->second); d != FDestTable->end()) {
                result = d->second;
                const bool sized = ContainsText(result, "char") || result == "raw" || result == "number" ||
                                   result == "timestamp";
                if (sized && !args.empty() && args != "(,)") result += args;
            }
        }
    }
    TLog::Global().Info("TDBFieldTypeMap.ConvertType: " + FSourceKind + " " + typeText + " => " + FDestKind + " " +
                        result);
    return result;
}

TNameValueList TDBFieldTypeMap::MapTypes(const TNameValueList& types) {
    TNameValueList out;
    if (FSourceKind == FDestKind) {
        for (const auto& [name, type] : types.Items())
            out.SetValue(name, FDestKind == "oracle" && type == "number(,)" ? "number" : type);
        return out;
    }
    for (const auto& [name, type] : types.Items()) out.SetValue(name, ConvertType(type));
    return out;
}
