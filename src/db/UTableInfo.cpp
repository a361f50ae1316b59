/*
 * Reads and writes the catalogue's boolean texts and gathers one column's facts from a table
 * description's keyed lists.
 */
#include "db/UTableInfo.h"

#include <strings.h>

namespace {
bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }
}  // namespace

std::string BoolText(bool value) { return value ? "-1" : "0"; }

// Empty text gives def; otherwise "true" or "false" in any case, or a whole-text integer where any
// nonzero value is true: "2" gives true, "12x" and "abc" give def.
bool TextToBool(const std::string& text, bool def) {
    if (text.empty()) return def;
    if (SameText(text, "true")) return true;
    if (SameText(text, "false")) return false;
    try {
        size_t pos = 0;
        const long long v = std::stoll(text, &pos);
        if (pos == text.size()) return v != 0;
    } catch (...) {
    }
    return def;
}

TFieldInfo TTableInfo::GetFieldInfo(const std::string& name) const {
    TFieldInfo f;
    f.Name = name;
    f.DataType = FieldTypes.Value(name);
    f.NotNull = TextToBool(NotNulls.Value(name));
    f.PrimaryKey = TextToBool(PrimaryKeys.Value(name));
    f.AutoIncrement = TextToBool(AutoIncrements.Value(name));
    f.DefaultValue = DefaultValues.Value(name);
    return f;
}
