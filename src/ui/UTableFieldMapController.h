// The field mapping of a one-table destination: one grid row per source
// column with its include check, the destination field (chosen from the
// table's fields), the date/number format and the NULLIF text. Rows are paired
// with fields automatically when the source or the table changes: by name
// (ignoring case), then with ".", ":" and "\" read as "_", then by position
// when the table has exactly as many fields as there are rows.
// Invariant: saving writes the checked rows, in grid order, as the selected
// source columns and the destination fields, so both lists stay parallel.
#pragma once

#include "ui/UDataConvertController.h"

#include <QStringList>

#include <vector>

class QTableView;
class TGridModel;
class TSourceOptions;
class TTableDestOptions;
class TDBDictionary;

class TTableFieldMapController : public TDataConvertController {
public:
    // `page` is a wizard page or the "Map Fields" dialog: any window holding
    // grdFields, btnSelectAll and btnSelectNone.
    TTableFieldMapController(QWidget* page, TGridModel* grid, TSourceOptions* source, TTableDestOptions* dest,
                             TDBDictionary* reader);
    const char* ClassName() const override { return "TTableFieldMapController"; }

    void SaveToOptions() override;
    void LoadFromOptions() override;
    bool Validate() override;
    void SourceChanged() override;
    void DestChanged() override;

    std::string FormatOf(const std::string& name, int row) const;
    void FillRows();
    void FillDestFieldList();
    void AutoPair();
    // "checked;source;dest;format;flag" entries joined by "|".
    std::string ToText() const;
    void FromText(const std::string& text);
    // Edits stay in the grid and are read with ToText (the "Map Fields"
    // dialog): nothing is saved into the options and nothing announced.
    void Detach() { FDetached = true; }

private:
    bool CheckUpdateKey();
    QWidget* FPage;
    TGridModel* FGrid;
    QTableView* FView;
    TSourceOptions* FSource;
    TTableDestOptions* FDest;
    TDBDictionary* FReader;
    QStringList FFields;
    bool FDetached = false;
};
