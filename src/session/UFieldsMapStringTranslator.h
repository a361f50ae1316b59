// The field map text of one source table in an N-to-N session: one entry per
// source column, "included;source column;destination field;format;flag" with
// -1/0 flags, entries joined by "|". Columns pair with fields by position.
#pragma once

#include <string>

class TSourceOptions;
class TDestOptions;

class TFieldsMapStringTranslator {
public:
    // Valid right after all source columns were selected and the destination
    // fields were reset to the fields of a new table.
    static std::string FieldMapToText(const TSourceOptions& source, const TDestOptions& dest);
    // Replaces the source column choice and the destination fields.
    static void TextToFieldMap(TSourceOptions& source, TDestOptions& dest, const std::string& text);
};
