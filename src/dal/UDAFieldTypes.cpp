/*
 * Converts field types to and from their names and sorts them into classes: date and time, number,
 * binary blob and text blob types. Names holds one name per enum value in enum order, so a value's
 * integer is its index.
 */
#include "dal/UDAFieldTypes.h"

#include <strings.h>

namespace {
// The order must follow TFieldType exactly; a new type needs its name at the same place.
const char* const Names[] = {
    "ftUnknown",     "ftString",   "ftSmallint",  "ftInteger", "ftWord",          "ftBoolean",         "ftFloat",
    "ftCurrency",    "ftBCD",      "ftDate",      "ftTime",    "ftDateTime",      "ftBytes",           "ftVarBytes",
    "ftAutoInc",     "ftBlob",     "ftMemo",      "ftGraphic", "ftFmtMemo",       "ftFixedChar",       "ftWideString",
    "ftLargeint",    "ftGuid",     "ftTimeStamp", "ftFMTBcd",  "ftFixedWideChar", "ftWideMemo",        "ftOraTimeStamp",
    "ftOraInterval", "ftLongWord", "ftShortint",  "ftByte",    "ftExtended",      "ftTimeStampOffset", "ftSingle",
    "ftOraBlob",     "ftOraClob"};
constexpr int Count = sizeof(Names) / sizeof(Names[0]);
}  // namespace

std::string FieldTypeName(TFieldType type) {
    const int i = static_cast<int>(type);
    // A value outside the table gives an empty name.
    return (i >= 0 && i < Count) ? Names[i] : "";
}

// Matches case-insensitively with or without the leading 'ft': 'Integer' and 'ftinteger' both give
// ftInteger, and an unknown name gives ftUnknown.
TFieldType FieldTypeByName(const std::string& name) {
    for (int i = 0; i < Count; ++i)
        if (strcasecmp(Names[i], name.c_str()) == 0 || strcasecmp(Names[i] + 2, name.c_str()) == 0)
            return static_cast<TFieldType>(i);
    return TFieldType::ftUnknown;
}

bool IsDateTimeType(TFieldType t) {
    using enum TFieldType;
    return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp || t == ftTimeStampOffset ||
           t == ftOraTimeStamp;
}

bool IsNumberClassType(TFieldType t) {
    using enum TFieldType;
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint || t == ftShortint ||
           t == ftFloat || t == ftCurrency || t == ftBCD;
}

bool IsBinaryBlobType(TFieldType t) {
    using enum TFieldType;
    return t == ftVarBytes || t == ftBlob || t == ftGraphic || t == ftOraBlob;
}

bool IsTextBlobType(TFieldType t) {
    using enum TFieldType;
    return t == ftMemo || t == ftFmtMemo || t == ftOraClob || t == ftWideMemo;
}
