// Values as the DBF engine hands them out and takes them in.
// TDBFValue is what decoding a field of the current record yields: a tagged
// value whose text form is the one the conversion uses ("yyyy-mm-dd",
// "yyyy-mm-dd hh:nn:ss", decimal text). Numeric (N, F) values keep the exact
// decimal text of the file. Strings are UTF-8; blobs are raw bytes.
// TVirtualValue is what callers hand in for writing (kind 0 null, 1 integer,
// 2 float, 3 string, 6 blob).
// Dates count days from 1899-12-30 (day 0); date-times count milliseconds
// from 1899-12-30 00:00:00.
#pragma once

#include <cstdint>
#include <string>

enum TDBFValueKind : uint8_t {
    vkEmpty,     // no value (unassigned)
    vkNull,      // SQL null
    vkBoolean,   // Int: 0 or 1
    vkInteger,   // Int
    vkFloat,     // Float
    vkCurrency,  // Int: amount x 10 000
    vkNumeric,   // Bytes: the exact decimal text of the file
    vkDate,      // Int: days since 1899-12-30
    vkDateTime,  // Int: milliseconds since 1899-12-30 00:00:00
    vkString,    // Bytes: UTF-8 text
    vkBlob,      // Bytes: raw bytes
};

struct TDBFValue {
    TDBFValueKind Kind = vkEmpty;
    int64_t Int = 0;
    double Float = 0;
    std::string Bytes;

    bool IsPresent() const { return Kind != vkEmpty && Kind != vkNull; }
    void Clear() {
        Kind = vkEmpty;
        Int = 0;
        Float = 0;
        Bytes.clear();
    }
    // The text form: "" for empty and null, "True"/"False", decimal texts,
    // "yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss", the UTF-8 text, or the blob bytes.
    std::string AsText() const;
    // The numeric value (texts parsed; 0 when not a number).
    double AsFloat() const;
};

enum TVirtualValueKind : int { vvNull = 0, vvInteger = 1, vvFloat = 2, vvString = 3, vvBlob = 6 };

struct TVirtualValue {
    int ValueKind = vvNull;
    int64_t Int = 0;
    double Float = 0;
    std::string Text;  // string (UTF-8) or blob bytes

    static TVirtualValue Null() { return {}; }
    static TVirtualValue Integer(int64_t v) {
        TVirtualValue r;
        r.ValueKind = vvInteger;
        r.Int = v;
        return r;
    }
    static TVirtualValue Float_(double v) {
        TVirtualValue r;
        r.ValueKind = vvFloat;
        r.Float = v;
        return r;
    }
    static TVirtualValue String(std::string v) {
        TVirtualValue r;
        r.ValueKind = vvString;
        r.Text = std::move(v);
        return r;
    }
    static TVirtualValue Blob(std::string v) {
        TVirtualValue r;
        r.ValueKind = vvBlob;
        r.Text = std::move(v);
        return r;
    }

    // Present: the kind is not 0 (a string or blob may be empty and still present).
    bool IsPresent() const { return ValueKind != vvNull; }
    // The value as text: decimal for numbers, the text or bytes otherwise.
    std::string AsText() const;
};

// How the SQL layer sees a column (see TDBFDBase::DescribeField).
enum TVirtualDataType {
    vdtCurrency,
    vdtInt32,
    vdtInt64,
    vdtText,
    vdtMemo,
    vdtSingle,
    vdtDouble,
    vdtDate,
    vdtDateTime,
    vdtTimestamp,
    vdtBoolean,
    vdtVarBytes,
    vdtBlob
};

struct TVirtualFieldDesc {
    std::string Name;
    int DBType = 0;  // native type id (2501 "Char", 2515 "Numeric", ...)
    TVirtualDataType DataType = vdtText;
    int Length = 0;  // reported length: C, F, N, Q and V only
    int Scale = 0;
    bool IsKey = false;
    bool IsAutoIncrement = false;
    bool Required = false;
    bool Hidden = false;
    int FieldNo = 0;
    TDBFValue DefaultValue;  // dBase 7 default property; vkEmpty when none
};

// A decoded field value turned back into a value for writing.
TVirtualValue VirtualValueOf(const TDBFValue& v);

// Calendar helpers (proleptic Gregorian).
int64_t DaysFromCivil(int y, unsigned m, unsigned d);  // days since 1899-12-30
void CivilFromDays(int64_t days, int& y, unsigned& m, unsigned& d);
bool ValidDate(int y, int m, int d);
std::string FormatDate(int64_t days);
std::string FormatDateTime(int64_t ms);
// Parses "yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss[.zzz]", "yyyy-mm-ddThh:nn:ss" or
// "hh:nn:ss" (on day 0) into milliseconds; false when the text is none of these.
bool ParseDateTimeText(const std::string& text, int64_t& ms);
// A plain decimal number: optional sign, digits with at most one ".", and
// optionally an exponent; at least one digit.
bool IsDecimalText(const std::string& text);
