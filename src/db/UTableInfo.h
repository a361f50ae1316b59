// Catalogue records: one table's description (TTableInfo) and one column
// (TFieldInfo), plus the ordered name=value list they are made of. Setting a
// value to the empty text removes the entry, as a name=value list does.
// Boolean values are read with a default of false and accept "-1", "1",
// "true" (any case) as true.
#pragma once

#include "platform/UNameValueList.h"

#include <string>
#include <utility>
#include <vector>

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
    // The names a table creator settled last (see TTableCreator): met again
    // in this description they are kept as they stand.
    std::string SettledTableName;
    std::vector<std::string> SettledFieldNames;

    // The column's facts gathered from the lists.
    TFieldInfo GetFieldInfo(const std::string& name) const;
};
