// The controllers of the source pages. A one-item source (a table with its
// schema and "Show Views", or a query) reads the item's column names and up
// to ten sample rows when the user picks it and shows them in the page's
// grid; a set source (TNItemSourceSetController) ticks tables of one schema.
// Each announces a change of the source (OnChange) once the options hold it.
#pragma once

#include "ui/UDataConvertController.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class TGridModel;
class TSourceOptions;
class TSourceSetOptions;
class TNItemSourceSetOptions;
class TTableSourceOptions;
class TQuerySourceOptions;
class TDBDictionary;

class T1ItemSourceSetController : public TDataConvertController {
public:
    T1ItemSourceSetController(TWizardDlg* page, TGridModel* grid, TSourceSetOptions* options);
    // Fills the sample grid from the source options' columns and rows.
    void FillGrid();

protected:
    // Reads the item's columns and samples; shows the error and answers false
    // when the source cannot be read.
    bool ReadSource();
    TWizardDlg* FPage;
    TGridModel* FGrid;
    TSourceOptions* FSource;
};

class TTableSourceController : public T1ItemSourceSetController {
public:
    TTableSourceController(TWizardDlg* page, TGridModel* grid, TSourceSetOptions* options, TDBDictionary* reader);
    const char* ClassName() const override { return "TTableSourceController"; }
    void SaveToOptions() override;
    void LoadFromOptions() override;
    bool Validate() override;
    // Selects a table by name (ignoring case); says so when there is none.
    void SelectTable(const std::string& name);

private:
    void FillTables();
    void TableChanged();
    TTableSourceOptions* FTable;
    TDBDictionary* FReader;
    QLabel* FSchemaLabel;
    QComboBox* FSchemaBox;
    QCheckBox* FShowViews;
    QComboBox* FTableBox;
};

class TQuerySourceController : public T1ItemSourceSetController {
public:
    TQuerySourceController(TWizardDlg* page, TGridModel* grid, TSourceSetOptions* options);
    const char* ClassName() const override { return "TQuerySourceController"; }
    void SaveToOptions() override;
    void LoadFromOptions() override;
    bool Validate() override;

private:
    TQuerySourceOptions* FQuery;
    QPlainTextEdit* FSql;
};

class TNItemSourceSetController : public TDataConvertController {
public:
    TNItemSourceSetController(TWizardDlg* page, TGridModel* grid, TSourceSetOptions* options, TDBDictionary* reader);
    const char* ClassName() const override { return "TNItemSourceSetController"; }
    void SaveToOptions() override;
    void LoadFromOptions() override;
    bool Validate() override;
    // Next on the page: the ticked tables become the items, the first one is
    // read, and the change is announced.
    bool AcceptChoice();

private:
    void FillItems();
    TWizardDlg* FPage;
    TGridModel* FGrid;
    TNItemSourceSetOptions* FSet;
    TDBDictionary* FReader;
    QComboBox* FSchemaBox;
    QCheckBox* FShowViews;
};

// Fills a schema box from the reader and selects the reader's selected or
// current schema; hides the box and its label when the kind has no schemas.
void FillSchemaBox(TDBDictionary* reader, QComboBox* box, QLabel* label);
