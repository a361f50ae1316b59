// The field types of the data access layer, their names ("ftString", ...)
// and the type classes the converter relies on (date-time, number, LOB).
#pragma once

#include <string>

enum class TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo,
    ftOraTimeStamp,
    ftOraInterval,
    ftLongWord,
    ftShortint,
    ftByte,
    ftExtended,
    ftTimeStampOffset,
    ftSingle,
    ftOraBlob,
    ftOraClob
};

// "ftString" for ftString; "" for values outside the enumeration.
std::string FieldTypeName(TFieldType type);
// The inverse of FieldTypeName, case-insensitive, with or without "ft";
// ftUnknown when the name is none.
TFieldType FieldTypeByName(const std::string& name);

bool IsDateTimeType(TFieldType type);
bool IsNumberClassType(TFieldType type);
bool IsBinaryBlobType(TFieldType type);
bool IsTextBlobType(TFieldType type);
inline bool IsBlobType(TFieldType type) { return IsBinaryBlobType(type) || IsTextBlobType(type); }
