// Maps the data access layer's field type of a result column to a
// destination type text, one table per destination kind (Oracle's is the
// only one filled; the others are empty and answer with an empty text).
#pragma once

#include <map>
#include <string>

class TFieldKindTypeMap {
public:
    void SetDestKind(const std::string& kind);
    // The field type name without "ft", lower case; absent names take the
    // "unknown" row; "" when no table is selected.
    std::string MapFieldType(const std::string& fieldTypeName) const;

private:
    const std::map<std::string, std::string>* FTable = nullptr;
};
