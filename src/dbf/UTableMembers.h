// A table definition as statements describe it: column definitions and
// constraints (0 primary key or index, 1 unique, 2 check, 3 foreign key; only
// type 0 makes index tags). Produced by the statement parser, consumed by
// table creation and ALTER.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TColumnInfo {
    std::string Name;
    std::string DataType;  // the SQL type word, without length
    bool IsAutoIncrement = false;
    std::string DefaultValue;
    int Length = 0;  // 0 or less: the type's default length
    int Scale = 0;
    bool NotNull = false;
};

struct TIndexColumnInfo {
    int FieldNo = -1;  // 0-based
    bool Descending = false;
};

struct TConstraintInfo {
    uint8_t ConstraintType = 0;
    std::string Name;
    std::vector<TIndexColumnInfo> Columns;
};

struct TTableMembers {
    std::vector<TColumnInfo> Columns;
    std::vector<TConstraintInfo> Constraints;
    // 0-based number of the column of that name (case-insensitive), or -1.
    int ColumnNo(const std::string& name) const;
};
