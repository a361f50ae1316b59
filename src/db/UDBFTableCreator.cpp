// DBF column types, identifier quoting and the table format switch.
#include "db/UDBFTableCreator.h"

#include "core/ULogger.h"
#include "dal/UDASqlText.h"
#include "dal/UUniConnection.h"
#include "db/UParseText.h"
#include "db/UUniSqlExecutor.h"

void TDBFTableCreator::FillDataTypes() {
    DataTypes = {"Varchar(254)", "Memo",     "Blob", "Numeric",  "Integer", "Double",
                 "Float",        "DateTime", "Date", "Currency", "Logical", "General"};
    // Varchar(254) is also the default field type.
    DefaultFieldType = "Varchar(254)";
}

// General and Memo are the types treated as large objects.
void TDBFTableCreator::FillLobTypes() { LobTypes = {"General", "Memo"}; }

std::string TDBFTableCreator::QuoteName(const std::string& name) const { return SqliteQuoteName(name); }

// Empty when there is no table info.
std::string TDBFTableCreator::GetTableName() const { return TableInfo ? ObjectName(TableInfo->TableName) : ""; }

TUniConnection* TDBFTableCreator::Connection() const {
    // Null when the executor is not a TUniSqlExecutor; BeforeExecute and AfterExecute then do
    // nothing.
    auto* executor = dynamic_cast<TUniSqlExecutor*>(Executor);
    return executor ? executor->GetConnection() : nullptr;
}

void TDBFTableCreator::BeforeExecute() {
    TUniConnection* c = Connection();
    // An unset format is the connection's default, automatic recognition.
    const std::string format = c ? c->SpecificOption("DBFFormat") : std::string();
    // Only an unset, dfAuto or Auto format (any case) is switched; a fixed format is kept.
    if (!c || !(format.empty() || parsetext::EqualsNoCase(format, "dfAuto") || parsetext::EqualsNoCase(format, "Auto")))
        return;
    TLog::Global().Debug("TDBFTableCreator.BeforeExecute: DBFFormat dfAuto -> dfVisualFoxPro");
    c->Close();
    // The option is changed while the connection is closed and takes effect on reopening;
    // FormatSwitched tells AfterExecute to restore it.
    c->SetSpecificOption("DBFFormat=dfVisualFoxPro");
    FormatSwitched = true;
    c->Open();
}

void TDBFTableCreator::AfterExecute() {
    TUniConnection* c = Connection();
    if (!FormatSwitched || !c) return;
    TLog::Global().Debug("TDBFTableCreator.AfterExecute: DBFFormat dfVisualFoxPro -> dfAuto");
    // The flag is cleared before reopening, so a failing Close or Open cannot make a later call
    // switch back again; an unset format returns as dfAuto.
    FormatSwitched = false;
    c->Close();
    c->SetSpecificOption("DBFFormat=dfAuto");
    c->Open();
}
