// Catalogue records: one table's description (TTableInfo) and one column
// (TFieldInfo), plus the ordered name=value list they are made of. Setting a
// value to the empty text removes the entry, as a name=value list does.
// Boolean values are read with a default of false and accept "-1", "1",
// "true" (any case) as true.
#pragma once

#include <string>
#include <utility>
#include <vector>

class TNameValueList {
public:
    // Case-insensitive on names; "" when absent.
    std::string Value(const std::string& name) const;
    void SetValue(const std::string& name, const std::string& value);
    bool Has(const std::string& name) const;
    void Clear() { FItems.clear(); }
    size_t Count() const { return FItems.size(); }
    bool Empty() const { return FItems.empty(); }
    const std::string& Name(size_t i) const { return FItems.at(i).first; }
    const std::string& ValueAt(size_t i) const { return FItems.at(i).second; }
    const std::vector<std::pair<std::string, std::string>>& Items() const { return FItems; }
    // "name=value" lines.
    std::vector<std::string> Lines() const;

private:
    std::vector<std::pair<std::string, std::string>> FItems;
};

// "-1"/"0" as the readers write booleans.
std::string BoolText(bool value);
bool TextToBool(const std::string& text, bool def = false);

struct TFieldInfo {
    std::string Name;
    std::string DataType;
    bool NotNull = false;
    bool PrimaryKey = false;
    bool AutoIncrement = false;
    std::string DefaultValue;
};

class TTableInfo {
public:
    TTableInfo() = default;
    TTableInfo(std::string schema, std::string table) : SchemaName(std::move(schema)), TableName(std::move(table)) {}

    std::string SchemaName;
    std::string TableName;
    std::vector<std::string> FieldNames;
    TNameValueList FieldTypes;
    TNameValueList NotNulls;
    TNameValueList PrimaryKeys;
    TNameValueList AutoIncrements;
    TNameValueList DefaultValues;
    TNameValueList IndexColumns;
    TNameValueList IndexTypes;

    // The column's facts gathered from the lists.
    TFieldInfo GetFieldInfo(const std::string& name) const;
};
