// The controllers of the destination pages. T1ItemDestSetController keeps
// the destination table of a one-table session: schema, table, load type and
// update key (shown only for "Update" and "Upsert"); choosing a table reads
// its fields and announces the change; the new-table button creates a table
// through the create-table dialog and then chooses it. TNItemDestSetController keeps the
// schema and import type of a Tables To Tables session.
#pragma once

#include "ui/UDataConvertController.h"

#include <memory>

class QComboBox;
class QLabel;
class QButtonGroup;
class QToolButton;
class TDBDictionary;
class TDestSetOptions;
class TNItemDestSetOptions;
class TTableDestOptions;
class TSourceSetOptions;
class TGridModel;
class TDestTableCreator;

class T1ItemDestSetController : public TDataConvertController {
public:
    T1ItemDestSetController(TWizardDlg* page, TDestSetOptions* options, TSourceSetOptions* source,
                            TDBDictionary* reader);
    ~T1ItemDestSetController() override;
    const char* ClassName() const override { return "T1ItemDestSetController"; }
    // The creator behind the new-table button (owned); without one the
    // button stays off.
    void SetTableCreator(std::unique_ptr<TDestTableCreator> creator);
    void SaveToOptions() override;
    void LoadFromOptions() override;
    bool Validate() override;
    // Preselects the table named like the source item.
    void SourceChanged() override;
    std::string Schema() const;

private:
    void FillTables();
    void FillUpdateKeys();
    void SelectTable(const std::string& name);
    void ApplyKeyVisibility();
    void TableChanged();
    // Reads the chosen table's fields into the destination options.
    void ReadTable();
    void NewTable();

    TWizardDlg* FPage;
    TTableDestOptions* FDest;
    TSourceSetOptions* FSourceSet;
    TDBDictionary* FReader;
    QComboBox* FSchemaBox;
    QComboBox* FTableBox;
    QComboBox* FLoadType;
    QLabel* FKeyLabel;
    QComboBox* FKeyBox;
    QToolButton* FNewTable;
    std::unique_ptr<TDestTableCreator> FCreator;
};

class TNItemDestSetController : public TDataConvertController {
public:
    TNItemDestSetController(TWizardDlg* page, TGridModel* tables, TDestSetOptions* options, TDBDictionary* reader);
    const char* ClassName() const override { return "TNItemDestSetController"; }
    void SaveToOptions() override;
    void LoadFromOptions() override;

private:
    void FillTables();
    TWizardDlg* FPage;
    TGridModel* FTables;
    TNItemDestSetOptions* FSet;
    TDBDictionary* FReader;
    QComboBox* FSchemaBox;
    QButtonGroup* FType;
};
