// The destination-table page's "new table": shows the create-table dialog
// prefilled from the current source item (a table source as its catalogue
// description mapped to the destination kind, any other source as its
// result columns with mapped types) and creates the table on the
// destination side. Owns the command, the helper and the creator; the
// sides' objects and the source options are not owned.
#pragma once

#include "ui/UDBFacade.h"

#include <memory>
#include <string>

class QWidget;
class TCreateTableCommand;
class TSourceOptions;
class TTableCreateHelper;
class TTableCreator;

class TDestTableCreator {
public:
    TDestTableCreator(const TDBFacade& source, const TDBFacade& dest, QWidget* parent = nullptr);
    ~TDestTableCreator();

    void SetSourceOptions(TSourceOptions* options) { FSourceOptions = options; }
    // The destination page's schema, set before each Execute.
    std::string DestSchemaName;

    bool Execute();
    std::string GetTableName() const;
    TCreateTableCommand* Command() const { return FCommand.get(); }

private:
    TDBFacade FSource;
    TDBFacade FDest;
    TSourceOptions* FSourceOptions = nullptr;
    std::unique_ptr<TTableCreator> FCreator;
    std::unique_ptr<TTableCreateHelper> FHelper;
    std::unique_ptr<TCreateTableCommand> FCommand;
};
