/*
 * Builds the N-to-N item map controller over the page's grid and relays the wizard's events to its
 * three column controllers. The constructor binds the grid package to the page and creates the
 * source, destination and field columns over the same package and options. It also turns each grid
 * edit of a destination cell into a fresh field map for that row. Each event runs the children in
 * a fixed order, so field maps are rebuilt only after the rows are re-paired.
 */
#include "ui/UItemMapController.h"

#include "session/UItemMapOptions.h"
#include "ui/UGridModel.h"
#include "ui/UItemMapColumnController.h"
#include "ui/UItemMapDlg.h"

#include <stdexcept>

TNToNItemMapController::TNToNItemMapController(TItemMapDlg* page, TItemMapOptions* options, const TWizardSides& sides)
    : FOptions(dynamic_cast<TNToNItemMapOptions*>(options)) {
    // Any other options type, or null (reported as "nil"), stops construction with the real class
    // name in the message.
    if (!FOptions)
        throw std::runtime_error(std::string("Cast Error: TItemMapOptions to TNToNItemMapOptions, Real type: ") +
                                 (options ? options->ClassName() : "nil"));
    FPart.Bind(page);
    FSource = std::make_unique<TTableItemMapSourceColumnController>(FPart, FOptions, sides.Source);
    FDest = std::make_unique<TTableItemMapDestColumnController>(FPart, FOptions, sides.Dest);
    FFields = std::make_unique<TTableItemMapFiledsConfigColumnController>(FPart, FOptions, sides.Dest);
    FPart.ColumnConfig = {TItemMapDlg::clmSourceTable, TItemMapDlg::clmResult, TItemMapDlg::clmRows,
                          TItemMapDlg::clmDestTable};
    // A destination the user picks for a row owes that row a fresh field map:
    // the map of the previous table would name fields the new one may lack.
    FPart.Model->OnEdited = [this](int row, int column) {
        if (column == TItemMapDlg::clmDestTable) FFields->ConfigureRow(row);
    };
}

TNToNItemMapController::~TNToNItemMapController() = default;

void TNToNItemMapController::SourceChanged() {
    FSource->SourceChanged();
    // Re-pairing must come before the field column rebuilds its maps, which read each row's
    // destination.
    FDest->Pair();
    FFields->SourceChanged();
}

void TNToNItemMapController::DestChanged() {
    FDest->DestChanged();
    FFields->DestChanged();
}

void TNToNItemMapController::AfterRun() { FDest->AfterRun(); }

void TNToNItemMapController::SaveToOptions() {
    FSource->SaveSessionOptions();
    FDest->SaveSessionOptions();
    FFields->SaveSessionOptions();
}

void TNToNItemMapController::LoadFromOptions() {
    FSource->LoadFromOptions();
    FDest->LoadFromOptions();
    FFields->LoadFromOptions();
}

// The && stops at the first column that fails, so later columns go unchecked.
bool TNToNItemMapController::Validate() { return FSource->Validate() && FDest->Validate() && FFields->Validate(); }
