/*
 * Chooses a type table by the normalised destination kind and looks field types up in it by their
 * lower-cased name with every "ft" removed, falling back to the table's "unknown" row; until
 * SetDestKind selects a table, every look-up returns an empty text.
 */
#include "db/UFieldKindTypeMap.h"

#include "core/UClassRegistry.h"
#include "db/UDBUtils.h"

namespace {

using TTable = std::map<std::string, std::string>;

// Keys are lower-case type names without "ft", e.g. "ftWideString" looks up "widestring" and
// yields "nvarchar2(255)".
const TTable& OracleTable() {
    static const TTable t = {
        {"integer", "number"},
        {"largeint", "number"},
        {"bytes", "blob"},
        {"boolean", "number(1)"},
        {"string", "varchar2(255)"},
        {"datetime", "date"},
        {"date", "date"},
        {"time", "date"},
        {"float", "number"},
        {"blob", "blob"},
        {"widestring", "nvarchar2(255)"},
        {"memo", "clob"},
        {"timestamp", "timestamp"},
        {"unknown", "varchar2(255)"},
    };
    return t;
}

// Kinds known to the framework whose tables serve other products.
const TTable& EmptyTable() {
    static const TTable t;
    return t;
}

}  // namespace

// Kinds not listed here leave no table selected.
void TFieldKindTypeMap::SetDestKind(const std::string& kind) {
    const std::string k = LowerText(NormalizeDBKind(kind));
    if (k == "oracle") FTable = &OracleTable();
    else if (k == "access" || k == "mssql" || k == "mysql" || k == "db2" || k == "postgres" || k == "sqlite" ||
             k == "dbf")
        FTable = &EmptyTable();
    else FTable = nullptr;
}

std::string TFieldKindTypeMap::MapFieldType(const std::string& fieldTypeName) const {
    if (!FTable) return "";
    std::string key = LowerText(fieldTypeName);
    // Removes every "ft", not only a leading one.
    for (size_t p = key.find("ft"); p != std::string::npos; p = key.find("ft")) key.erase(p, 2);
    if (auto it = FTable->find(key); it != FTable->end()) return it->second;
    // An empty table has no "unknown" row, so it yields "".
    if (auto it = FTable->find("unknown"); it != FTable->end()) return it->second;
    return "";
}
