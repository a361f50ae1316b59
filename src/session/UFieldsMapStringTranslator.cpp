/*
 * Converts between a source's column selection plus a destination's field list and the "|"-joined
 * field map text kept for one source table.
 */
#include "session/UFieldsMapStringTranslator.h"

#include "session/UDestOptions.h"
#include "session/USourceOptions.h"

#include <algorithm>
#include <stdexcept>

std::string TFieldsMapStringTranslator::FieldMapToText(const TSourceOptions& source, const TDestOptions& dest) {
    std::string text;
    // Every origin column gets an entry, selected or not, and the destination field is read at the
    // column's own index i. For example, columns A and B with only B selected, field "b", no
    // format and no flag give "0;A;;;0|-1;B;b;;0".
    for (int i = 0; i < source.OriginColumnCount(); ++i) {
        const bool included =
            std::find(source.SelectedColumns.begin(), source.SelectedColumns.end(), i) != source.SelectedColumns.end();
        std::string entry = included ? "-1;" : "0;";
        entry += source.ColumnNames[i] + ";";
        if (included) entry += dest.FieldName(i) + ";" + dest.FieldFormat(i) + ";" + (dest.IsFlagged(i) ? "-1" : "0");
        else entry += ";;0";
        text += (i ? "|" : "") + entry;
    }
    return text;
}

void TFieldsMapStringTranslator::TextToFieldMap(TSourceOptions& source, TDestOptions& dest, const std::string& text) {
    source.SelectedColumns.clear();
    dest.ClearFields();
    if (text.empty()) return;
    // Entries count by position, so the i-th entry marks origin column i and an unselected entry
    // still uses up its index; missing trailing parts give an empty name or format and no flag.
    const std::vector<std::string> entries = sessionkeys::Split(text, '|');
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::vector<std::string> parts = sessionkeys::Split(entries[i], ';');
        bool included = false;
        try {
            included = sessionkeys::StrToBool(parts[0]);
        } catch (const std::exception& e) {
            // The key name is appended so a bad flag in a session file points to "FieldsMaps".
            throw std::runtime_error(std::string(e.what()) + " (key \"FieldsMaps\")");
        }
        if (!included) continue;
        source.SelectedColumns.push_back(static_cast<int>(i));
        TDestItemInfo item;
        item.Name = parts.size() > 2 ? parts[2] : std::string();
        item.Format = parts.size() > 3 ? parts[3] : std::string();
        item.Flag = parts.size() > 4 && sessionkeys::StrToBool(parts[4]);
        dest.AddField(item);
    }
}
