/*
 * Runs one owned create-table dialog, filled either from a table description or from a field list
 * built from the helper, and reports whether a table was created and its name. SetCreator must
 * come before either Show call, since the dialog cleans names and picks types through the creator.
 */
#include "ui/UCreateTableCommand.h"

#include "db/UTableCreator.h"
#include "platform/UText.h"
#include "ui/UCreateTableDlg.h"
#include "ui/UTableCreateHelper.h"

TCreateTableCommand::TCreateTableCommand(QWidget* parent) : FDialog(std::make_unique<TCreateTableDlg>(parent)) {}

TCreateTableCommand::~TCreateTableCommand() = default;

// The creator is kept here for default field types and is also handed to the dialog.
void TCreateTableCommand::SetCreator(TTableCreator* creator) {
    FCreator = creator;
    FDialog->SetCreator(creator);
}

std::string TCreateTableCommand::GetTableName() const {
    return FDialog->Created() ? FDialog->CreatedTableName() : FDialog->GetTableName();
}

bool TCreateTableCommand::Show() {
    FDialog->exec();
    return FDialog->Created();
}

bool TCreateTableCommand::ShowForDescription(const TTableInfo& description) {
    if (FDictionary) FDialog->FillSchemas(FDictionary);
    FDialog->ShowDescription(description);
    return Show();
}

// The helper's mapped fields win when present. Example: names "id", "", "ID" give "id", "Field_1"
// and "ID_2" (since "id" is taken, ignoring case), each followed by "=" and the default type.
std::vector<std::string> TCreateTableCommand::FieldList() const {
    if (!FHelper) return {};
    if (!FHelper->MappedFields.empty()) return FHelper->MappedFields;
    // Plain names: the default type, "Field_" + position for an empty name,
    // "_2", "_3", ... for a repeated one.
    std::vector<std::string> list;
    std::vector<std::string> taken;
    auto isTaken = [&](const std::string& n) {
        for (const std::string& t : taken)
            if (LowerText(t) == LowerText(n)) return true;
        return false;
    };
    for (size_t i = 0; i < FHelper->FieldNames.size(); ++i) {
        std::string name = TrimText(FHelper->FieldNames[i]);
        if (name.empty()) name = "Field_" + std::to_string(i);
        if (isTaken(name)) {
            int k = 2;
            while (isTaken(name + "_" + std::to_string(k))) ++k;
            name += "_" + std::to_string(k);
        }
        taken.push_back(name);
        list.push_back(name + "=" + (FCreator ? FCreator->DefaultFieldType : std::string()));
    }
    return list;
}

// The schema is selected after the list is filled, because selection looks the name up among the
// filled items.
bool TCreateTableCommand::ShowForFields() {
    if (FDictionary) FDialog->FillSchemas(FDictionary);
    if (FHelper && !FHelper->SchemaName.empty()) FDialog->SelectSchema(FHelper->SchemaName);
    FDialog->SetTableName(FHelper ? FHelper->TableName : std::string());
    FDialog->SetFieldList(FieldList());
    FDialog->ShowFieldList();
    return Show();
}
