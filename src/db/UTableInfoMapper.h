// Builds the description of a destination table from a source table's
// description: destination names, cleaned default values, types translated
// between the kinds, and indexes the destination cannot hold removed. The
// source description comes from the source side's catalogue reader.
#pragma once

#include "db/UDBFieldTypeMap.h"
#include "db/UTableInfo.h"

#include <memory>
#include <string>

class TDBDictionary;

class TTableInfoMapper {
public:
    explicit TTableInfoMapper(TDBDictionary* sourceDictionary = nullptr) : SourceDictionary(sourceDictionary) {}

    TDBDictionary* SourceDictionary;
    std::string SourceKind, DestKind;
    std::string SourceKindKey, DestKindKey;
    TDBFieldTypeMap TypeMap;

    // A new description owned by the caller.
    std::unique_ptr<TTableInfo> Map(const std::string& sourceKind, const std::string& sourceSchema,
                                    const std::string& sourceTable, const std::string& destKind,
                                    const std::string& destSchema, const std::string& destTable);
    // Applies the mapping rules to a description already read.
    void MapInfo(TTableInfo& info);

    // ((0)) -> 0, N'abc' -> abc, 'abc'::character varying -> abc,
    // nextval('t_id_seq'::regclass) -> "".
    static std::string SimplifyDefaultValue(const std::string& text);
};
