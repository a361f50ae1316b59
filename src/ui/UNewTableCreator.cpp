/*
 * Runs the object tree's create-table dialog once for one side. The creator is built for the
 * side's kind and uses the side's executor. The command is declared after the creator and the
 * helper, so it is destroyed first and their raw pointers stay valid for its whole life.
 */
#include "ui/UNewTableCreator.h"

#include "db/UDBObjectFactory.h"
#include "db/UTableCreator.h"
#include "db/UUniSqlExecutor.h"
#include "ui/UCreateTableCommand.h"
#include "ui/UTableCreateHelper.h"

bool TNewTableCreator::Execute() {
    std::unique_ptr<TTableCreator> creator = TDBObjectFactory::NewTableCreator(FSide.Kind);
    creator->SetExecutor(FSide.Executor);
    TTableCreateHelper helper;
    TCreateTableCommand command(FParent);
    command.SetDictionary(FSide.Dictionary);
    command.SetCreator(creator.get());
    command.SetHelper(&helper);
    const bool created = command.ShowForFields();
    // TableName is cleared when nothing was created, so an earlier run's name never survives.
    TableName = created ? command.GetTableName() : std::string();
    return created;
}
