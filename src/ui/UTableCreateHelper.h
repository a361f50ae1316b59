// What a create-table command is prefilled with when no table description
// exists: the proposed schema and table name, plain column names, or the
// name=type list of a query's result columns mapped to the destination
// kind's types.
#pragma once

#include <string>
#include <vector>

class TTableCreateHelper {
public:
    std::string SchemaName;
    std::string TableName;
    std::vector<std::string> FieldNames;
    // name=destination type, in column order.
    std::vector<std::string> MappedFields;

    // fieldList holds name=field type name entries of the data access layer
    // ("ftString", ...).
    void MapFieldList(const std::vector<std::string>& fieldList, const std::string& destKind);
};
