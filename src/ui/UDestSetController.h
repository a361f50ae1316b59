// The controllers of the destination pages. T1ItemDestSetController keeps
// the destination table of a one-table session: schema, table, load type and
// update key (shown only for "Update" and "Upsert"); choosing a table reads
// its fields and announces the change. TNItemDestSetController keeps the
// schema and import type of a Tables To Tables session.
#pragma once

#include "ui/UDataConvertController.h"

class QComboBox;
class QLabel;
class QButtonGroup;
class TDBDictionary;
class TDestSetOptions;
class TNItemDestSetOptions;
class TTableDestOptions;
class TSourceSetOptions;
class TGridModel;

class T1ItemDestSetController : public TDataConvertController {
public:
    T1ItemDestSetController(TWizardDlg* page, TDestSetOptions* options, TSourceSetOptions* source,
                            TDBDictionary* reader);
    const char* ClassName() const override { return "T1ItemDestSetController"; }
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

    TWizardDlg* FPage;
    TTableDestOptions* FDest;
    TSourceSetOptions* FSourceSet;
    TDBDictionary* FReader;
    QComboBox* FSchemaBox;
    QComboBox* FTableBox;
    QComboBox* FLoadType;
    QLabel* FKeyLabel;
    QComboBox* FKeyBox;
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
