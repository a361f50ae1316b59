// Creates a missing destination table during a conversion run: from a source
// table's catalogue description mapped to the destination kind (table
// statement now, index statements after the data), or from a name=type field
// list (table and indexes at once). Built for the destination side: its kind
// and statement executor, and the source side's catalogue reader for the
// mapping (neither owned). Owns its table creator and the last description,
// which holds the names the table was created under (plain names cleaned for
// the destination kind, quoted names as they stand).
#pragma once

#include "db/UTableCreator.h"
#include "db/UTableInfo.h"

#include <memory>
#include <string>
#include <vector>

class TDBDictionary;
class TSqlExecutor;

class TCreateDestTableCommand {
public:
    TCreateDestTableCommand(const std::string& destKind, TSqlExecutor* destExecutor, TDBDictionary* sourceDictionary);
    ~TCreateDestTableCommand();

    // The created table's name.
    std::string CreateFromSourceTable(const std::string& sourceKind, const std::string& sourceSchema,
                                      const std::string& sourceTable, const std::string& destKind,
                                      const std::string& destSchema, const std::string& destTable);
    // The index statements of the last CreateFromSourceTable.
    void CreateIndexes();
    // fieldList holds "name=type" entries (a bare entry is a name without type).
    std::string CreateFromFieldList(const std::string& schema, const std::string& table,
                                    const std::vector<std::string>& fieldList);

    TTableCreator& Creator() { return *FCreator; }
    const TTableInfo* TableInfo() const { return FTableInfo.get(); }

private:
    std::unique_ptr<TTableCreator> FCreator;
    std::unique_ptr<TTableInfo> FTableInfo;
    TDBDictionary* FSourceDictionary;
};
