// The item map controllers of the wizards. TNToNItemMapController keeps the
// item map page of Tables To Tables: its three column controllers (source
// tables, destination tables, field maps) share the page's grid and the
// session's N-to-N item map options; a source change refills and re-pairs
// the grid and owes every row a fresh field map, a destination change
// re-pairs and owes the maps likewise, and after a run the rows that were
// "To Be Created" show the tables the run created. Loading, saving and
// checking run the children in order (source, destination, fields).
// TNullItemMapController is the item map of the other shapes: it does
// nothing.
#pragma once

#include "ui/UDataConvertController.h"
#include "ui/UItemMapUIPackage.h"

#include <memory>

class TItemMapDlg;
class TNToNItemMapOptions;
class TItemMapOptions;
class TTableItemMapSourceColumnController;
class TTableItemMapDestColumnController;
class TTableItemMapFiledsConfigColumnController;

class TNullItemMapController : public TDataConvertController {
public:
    const char* ClassName() const override { return "TNullItemMapController"; }
};

class TNToNItemMapController : public TDataConvertController {
public:
    TNToNItemMapController(TItemMapDlg* page, TItemMapOptions* options, const TWizardSides& sides);
    ~TNToNItemMapController() override;
    const char* ClassName() const override { return "TNToNItemMapController"; }

    void SaveToOptions() override;
    void LoadFromOptions() override;
    bool Validate() override;
    void SourceChanged() override;
    void DestChanged() override;
    void AfterRun() override;

    TItemMapUIPackage& UIPackage() { return FPart; }
    TTableItemMapSourceColumnController& SourceColumn() const { return *FSource; }
    TTableItemMapDestColumnController& DestColumn() const { return *FDest; }
    TTableItemMapFiledsConfigColumnController& FieldsColumn() const { return *FFields; }

private:
    TItemMapUIPackage FPart;
    TNToNItemMapOptions* FOptions;
    std::unique_ptr<TTableItemMapSourceColumnController> FSource;
    std::unique_ptr<TTableItemMapDestColumnController> FDest;
    std::unique_ptr<TTableItemMapFiledsConfigColumnController> FFields;
};
