// Runs one editable create-table dialog (owned) for a table description or
// for a field list, and says whether a table was created and under which
// name. The catalogue reader, the creator and the helper are not owned.
#pragma once

#include <memory>
#include <string>
#include <vector>

class QWidget;
class TCreateTableDlg;
class TDBDictionary;
class TTableCreateHelper;
class TTableCreator;
class TTableInfo;

class TCreateTableCommand {
public:
    explicit TCreateTableCommand(QWidget* parent = nullptr);
    ~TCreateTableCommand();

    void SetDictionary(TDBDictionary* dictionary) { FDictionary = dictionary; }
    void SetCreator(TTableCreator* creator);
    void SetHelper(TTableCreateHelper* helper) { FHelper = helper; }
    // After a creation the table's name as the statements wrote it (after the
    // kind's name rules); otherwise the dialog's table name.
    std::string GetTableName() const;

    bool ShowForDescription(const TTableInfo& description);
    bool ShowForFields();

    TCreateTableDlg* Dialog() const { return FDialog.get(); }

private:
    bool Show();
    std::vector<std::string> FieldList() const;

    std::unique_ptr<TCreateTableDlg> FDialog;
    TDBDictionary* FDictionary = nullptr;
    TTableCreator* FCreator = nullptr;
    TTableCreateHelper* FHelper = nullptr;
};
