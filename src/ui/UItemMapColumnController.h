// The three column controllers of the item map page, each owning a part of
// every grid row of the page's TItemMapUIPackage:
// - TTableItemMapSourceColumnController: the source tables (one checked row
//   per chosen table; the include column and select buttons are hidden, as
//   every listed table takes part) and the "..." that shows a table's data;
// - TTableItemMapDestColumnController: the destination of each row, paired
//   with an existing table of the destination schema by name (letter case
//   ignored, with and without the creator's name cleaning; one hash lookup
//   per row) or "To Be Created";
// - TTableItemMapFiledsConfigColumnController: the field map of each pair in
//   the "Map Fields" dialog and the automatic field maps.
// An automatic field map needs the pair's source sample and destination
// structure, so it is made when it is first needed (the dialog, the check of
// the page, saving) rather than for every row when the grid fills; the maps
// and the session's current item come out as if every row had been
// configured at once, so the saved session is the same.
// Invariant: grid row i and Items[i] describe the same pair after saving.
#pragma once

#include "ui/UDataConvertController.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TFieldsMapper;
class TItemMapUIPackage;
class TNToNItemMapOptions;
class TTableCreator;

extern const char* const ItemMapToBeCreated;

class TItemMapColumnController : public TDataConvertController {
public:
    TItemMapColumnController(TItemMapUIPackage& part, TNToNItemMapOptions* options);

protected:
    std::string SourceNameAt(int row) const;
    std::string DestAt(int row) const;
    int RowCount() const;
    void FocusRow(int row);

    TItemMapUIPackage& FPart;
    TNToNItemMapOptions* FOptions;
};

class TTableItemMapSourceColumnController : public TItemMapColumnController {
public:
    TTableItemMapSourceColumnController(TItemMapUIPackage& part, TNToNItemMapOptions* options, const TDBFacade& source);
    const char* ClassName() const override { return "TTableItemMapSourceColumnController"; }

    // One checked row per name, in order.
    void Fill(const std::vector<std::string>& names);
    // Fills an empty grid; otherwise checks exactly the rows named in the list.
    void CheckFrom(const std::vector<std::string>& names);
    void SourceChanged() override;
    void LoadFromOptions() override;
    void SaveToOptions() override;
    bool Validate() override;

private:
    void ShowData(int row);
    TDBFacade FSource;
};

class TTableItemMapDestColumnController : public TItemMapColumnController {
public:
    TTableItemMapDestColumnController(TItemMapUIPackage& part, TNToNItemMapOptions* options, const TDBFacade& dest);
    ~TTableItemMapDestColumnController() override;
    const char* ClassName() const override { return "TTableItemMapDestColumnController"; }

    // The existing tables; "To Be Created" is added after them.
    void SetDestList(const std::vector<std::string>& tables);
    const std::vector<std::string>& DestList() const { return FList; }
    void Pair();
    void DestChanged() override;
    void LoadFromOptions() override;
    void SaveToOptions() override;
    bool Validate() override;
    void AfterRun();

private:
    // The list entry equal to the name ignoring letter case, or "".
    std::string Find(const std::string& name) const;
    void RebuildIndex();
    void ShowData(int row);

    TDBFacade FDest;
    std::unique_ptr<TTableCreator> FCreator;
    std::vector<std::string> FList;
    std::unordered_map<std::string, size_t> FIndex;
};

class TTableItemMapFiledsConfigColumnController : public TItemMapColumnController {
public:
    TTableItemMapFiledsConfigColumnController(TItemMapUIPackage& part, TNToNItemMapOptions* options,
                                              const TDBFacade& dest);
    ~TTableItemMapFiledsConfigColumnController() override;
    const char* ClassName() const override { return "TTableItemMapFiledsConfigColumnController"; }

    // A click on the Fields cell of a row.
    void FieldsClicked(int row);
    // Every row gets a fresh automatic map (replacing maps made by hand).
    void ConfigureAll();
    // The row gets a fresh automatic map.
    void ConfigureRow(int row);
    // Makes the automatic maps still owed; false (with a message on the
    // page when `show`) when a row cannot be read.
    bool MakePendingMaps(bool show);
    int PendingCount() const;

    void SourceChanged() override { ConfigureAll(); }
    void DestChanged() override { ConfigureAll(); }
    void LoadFromOptions() override;
    void SaveToOptions() override;
    bool Validate() override;

    TFieldsMapper& Mapper() const { return *FMapper; }

private:
    bool Configurable(int row) const;
    // The session's current source and destination item := the row's pair.
    void PrepareRow(int row);
    void StoreMap(int row);
    void MakeMap(int row);

    std::unique_ptr<TFieldsMapper> FMapper;
    // Per row: its automatic map is owed.
    std::vector<char> FPending;
    // The row the session's current item would stand on had every map been
    // made at once (-1: none), and the row it stands on now.
    int FLastConfigured = -1;
    int FCurrentRow = -1;
};
