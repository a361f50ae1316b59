// Destination table creation for the conversion engine.
#include "db/UCreateDestTableCommand.h"

#include "core/UClassRegistry.h"
#include "db/UTableInfoMapper.h"
#include "platform/UText.h"

// The creator is looked up by destination kind through the class registry; the executor is handed
// on at once, so every later create statement runs on the destination.
TCreateDestTableCommand::TCreateDestTableCommand(const std::string& destKind, TSqlExecutor* destExecutor,
                                                 TDBDictionary* sourceDictionary)
    : FCreator(CreateKindObject<TTableCreator>(destKind, "TableCreator", "TTableCreator")),
      FSourceDictionary(sourceDictionary) {
    FCreator->SetExecutor(destExecutor);
}

TCreateDestTableCommand::~TCreateDestTableCommand() = default;

std::string TCreateDestTableCommand::CreateFromSourceTable(const std::string& sourceKind,
                                                           const std::string& sourceSchema,
                                                           const std::string& sourceTable, const std::string& destKind,
                                                           const std::string& destSchema,
                                                           const std::string& destTable) {
    TTableInfoMapper mapper(FSourceDictionary);
    // Each call replaces the previous description, and the creator gets only a raw pointer to it,
    // so this object must stay alive while the creator uses it.
    FTableInfo = mapper.Map(sourceKind, sourceSchema, sourceTable, destKind, destSchema, destTable);
    FCreator->SetTableInfo(FTableInfo.get());
    FCreator->CreateTableOnly();
    return FTableInfo->TableName;
}

void TCreateDestTableCommand::CreateIndexes() {
    // Without a prior create call there is no description, and nothing runs.
    if (FTableInfo) FCreator->CreateIndexes();
}

std::string TCreateDestTableCommand::CreateFromFieldList(const std::string& schema, const std::string& table,
                                                         const std::vector<std::string>& fieldList) {
    // The table name is settled by the creator; the column names are settled
    // here, as the create-table dialog names them: "Field_" + the zero-based
    // position for a name that cleans to nothing, "_2", "_3", ... for a
    // repeat. They reach the creator quoted, so it keeps them as they are.
    FTableInfo = std::make_unique<TTableInfo>(schema, table);
    std::vector<std::string> names;
    for (const std::string& entry : fieldList) {
        const size_t eq = entry.find('=');
        // The text before the first '=' is the name; a bare entry is all name and gets an empty
        // type.
        std::string name = FCreator->CreatedFieldName(eq == std::string::npos ? entry : entry.substr(0, eq));
        // Names are cleaned first; an entry at position 3 that cleans to empty becomes Field_3, in
        // the creator's case.
        if (name.empty()) name = FCreator->AdjustNameCase("Field_" + std::to_string(names.size()));
        auto taken = [&](const std::string& n) {
            for (const std::string& f : names)
                if (LowerText(f) == LowerText(n)) return true;
            return false;
        };
        // Repeats are found case-insensitively: entries ID, id and Id become ID, id_2 and Id_3,
        // since Id_2 clashes with id_2.
        if (taken(name)) {
            int k = 2;
            while (taken(name + "_" + std::to_string(k))) ++k;
            name += "_" + std::to_string(k);
        }
        names.push_back(name);
        const std::string quoted = "\"" + name + "\"";
        const std::string type = eq == std::string::npos ? "" : entry.substr(eq + 1);
        FTableInfo->FieldNames.push_back(quoted);
        // Every column is nullable, without key and without auto increment, so the created table
        // has no primary key.
        FTableInfo->FieldTypes.Add(quoted, type);
        FTableInfo->NotNulls.Add(quoted, "false");
        FTableInfo->PrimaryKeys.Add(quoted, "false");
        FTableInfo->AutoIncrements.Add(quoted, "false");
    }
    FCreator->SetTableInfo(FTableInfo.get());
    FCreator->CreateTable();
    return FTableInfo->TableName;
}
