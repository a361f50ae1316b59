// Small database utilities shared across the program: kind and provider
// names, field type categories, value-to-text rendering, statement parameter
// names, durations and the date placeholders of output file names.
#pragma once

#include "platform/UText.h"

#include "dal/UDAFieldTypes.h"

#include <cstdint>
#include <ctime>
#include <string>

struct TDAField;

// NormalizeDBKind itself lives with the class registry (core/UClassRegistry.h).
std::string GetProviderName(const std::string& kindName);
// "My" -> "Mysql", "Ora" -> "Oracle", "PG" -> "Postgres", "Sql" -> "MsSql",
// "Mdb" -> "Access"; others unchanged.
std::string ExpandShortKindName(const std::string& shortName);
// "U" + kind + suffix + ".T" + kind + suffix with the kind normalised.
std::string GetKindClassName(const std::string& kindName, const std::string& suffix);

bool IsNumericType(TFieldType type);
// True when the type text contains "varchar", "(" and ")".
bool IsSizedVarchar(const std::string& typeText);

// Dates as "yyyy-mm-dd", times "hh:nn:ss", date-times "yyyy-mm-dd hh:nn:ss";
// timestamps with their fraction (milliseconds) and offset; others as text.
std::string FieldValueAsText(const TDAField& field);

// "p_" + the name with separators and punctuation made "_", at most 28
// characters, then "_0".
std::string MakeParamName(const std::string& fieldName);
// "hh:mm:ss" from milliseconds; seconds rounded.
std::string FormatDuration(int64_t milliseconds);
double EstimateRemaining(double done, double total, double elapsed);
// "#yyyy#", "#mm#", "#dd#", "#hh#", "#mi#", "#ss#" (any case) replaced by
// the given (or current local) time when the text contains "#".
std::string ExpandDatePlaceholders(const std::string& text);
std::string ExpandDatePlaceholders(const std::string& text, const std::tm& when);

std::string LowerText(std::string s);
std::string UpperText(std::string s);
bool ContainsText(const std::string& text, const std::string& part);
