/*
 * Builds the new-table path of the destination page. The constructor wires the destination-side
 * creator, the helper and the command together. Execute then picks how to prefill the dialog from
 * the source options set beforehand: a table source goes through the catalogue mapper, and any
 * other source goes through the field types of its table structure.
 */
#include "ui/UDestTableCreator.h"

#include "db/UDBObjectFactory.h"
#include "db/UTableCreator.h"
#include "db/UTableInfoMapper.h"
#include "db/UUniSqlExecutor.h"
#include "db/UTableStruct.h"
#include "session/USourceOptions.h"
#include "ui/UCreateTableCommand.h"
#include "ui/UTableCreateHelper.h"

#include <stdexcept>

TDestTableCreator::TDestTableCreator(const TDBFacade& source, const TDBFacade& dest, QWidget* parent)
    : FSource(source),
      FDest(dest),
      FCreator(TDBObjectFactory::NewTableCreator(dest.Kind)),
      FHelper(std::make_unique<TTableCreateHelper>()),
      FCommand(std::make_unique<TCreateTableCommand>(parent)) {
    // The creator runs its statements through the destination side's executor, and the command
    // reads existing names from the destination dictionary.
    FCreator->SetExecutor(FDest.Executor);
    FCommand->SetDictionary(FDest.Dictionary);
    FCommand->SetCreator(FCreator.get());
    FCommand->SetHelper(FHelper.get());
}

TDestTableCreator::~TDestTableCreator() = default;

bool TDestTableCreator::Execute() {
    // SetSourceOptions must be called before Execute.
    if (!FSourceOptions) throw std::runtime_error("TDestTableCreator.Execute Error no source options");
    if (auto* table = dynamic_cast<TTableSourceOptions*>(FSourceOptions)) {
        TTableInfoMapper mapper(FSource.Dictionary);
        const std::string name = table->GetItemName();
        std::unique_ptr<TTableInfo> info =
            mapper.Map(FSource.Kind, table->SchemaOptions->Schema, name, FDest.Kind, DestSchemaName, name);
        return FCommand->ShowForDescription(*info);
    }
    FHelper->SchemaName = DestSchemaName;
    FHelper->TableName = FSourceOptions->GetItemName();
    FHelper->FieldNames.clear();
    // The structure is filled only when it has no field names yet, so one that was already read is
    // reused.
    if (FSourceOptions->TableStruct->FieldNames.empty()) FSourceOptions->FillTableStruct();
    FHelper->MapFieldList(FSourceOptions->TableStruct->GetFieldTypeNames(), FDest.Kind);
    return FCommand->ShowForFields();
}

std::string TDestTableCreator::GetTableName() const { return FCommand->GetTableName(); }
