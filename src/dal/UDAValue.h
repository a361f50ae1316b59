// A value as it crosses the data access layer: null, or the value's text.
// Numbers keep their exact decimal text, dates and times travel as
// "yyyy-mm-dd", "hh:nn:ss" or "yyyy-mm-dd hh:nn:ss[.fraction]", binary values
// as their raw bytes. Conversions to numbers happen only on request.
#pragma once

#include "dal/UDAFieldTypes.h"

#include <cstdint>
#include <string>

struct TDAValue {
    bool IsNull = true;
    std::string Data;
    // Why the source could not read this value (then it is null); empty for
    // every value that was read.
    std::string ReadError;

    TDAValue() = default;
    static TDAValue Null() { return {}; }
    static TDAValue Of(std::string text) {
        TDAValue v;
        v.IsNull = false;
        v.Data = std::move(text);
        return v;
    }

    const std::string& AsString() const { return Data; }
    // Raise a message naming the text when it is not a number.
    int64_t AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    bool operator==(const TDAValue& o) const { return IsNull == o.IsNull && (IsNull || Data == o.Data); }
};

struct TDAFieldDef {
    std::string Name;
    TFieldType DataType = TFieldType::ftUnknown;
    int Size = 0;       // characters or bytes of a sized type
    int Precision = 0;  // digits of a number
    int Scale = 0;
    bool Required = false;
    std::string NativeType;  // the database's own type name
};
