// Outcome cells of the grid of items.
#include "engine/UGridBatchOutputer.h"

#include "db/UParseText.h"

#include <algorithm>

TBatchStatusColour BatchStatusColour(const std::string& outcome) {
    if (outcome == "Failed") return TBatchStatusColour::bscRed;
    if (outcome == "Partly") return TBatchStatusColour::bscPurple;
    if (outcome == "Success") return TBatchStatusColour::bscGreen;
    return TBatchStatusColour::bscOlive;
}

void TGridBatchOutputer::SetItemName(const std::string& name) {
    // The row is reset before the grid test, so with no grid or no matching name HasRow is false
    // and the setters below change nothing.
    CurrentRow = -1;
    if (!Grid) return;
    // An exact match is looked for first; the case-insensitive pass runs only if none was found,
    // and in each pass the first matching row wins.
    for (int r = FixedRows; r < Grid->RowCount() && CurrentRow < 0; ++r)
        if (Grid->Cell(NameColumn, r) == name) CurrentRow = r;
    for (int r = FixedRows; r < Grid->RowCount() && CurrentRow < 0; ++r)
        if (parsetext::EqualsNoCase(Grid->Cell(NameColumn, r), name)) CurrentRow = r;
}

void TGridBatchOutputer::SetStatus(const std::string& outcome) {
    if (HasRow()) Grid->SetCell(StatusColumn, CurrentRow, outcome);
}

void TGridBatchOutputer::SetCount(int64_t rows) {
    if (HasRow()) Grid->SetCell(CountColumn, CurrentRow, std::to_string(rows));
}

void TGridBatchOutputer::SetDest(const std::string& name) {
    if (!HasRow()) return;
    // For a list column, a destination missing from the choices is added once before the cell is
    // set, so the cell's text is always one of the choices.
    if (Grid->ColumnKind(DestColumn) == TGridColumnKind::gckList) {
        const auto choices = Grid->Choices(DestColumn);
        if (std::find(choices.begin(), choices.end(), name) == choices.end()) Grid->AddChoice(DestColumn, name);
    }
    Grid->SetCell(DestColumn, CurrentRow, name);
}

void TGridBatchOutputer::Start() {
    if (!Grid) return;
    // Only status and count cells are emptied; names and destinations stay.
    for (int r = FixedRows; r < Grid->RowCount(); ++r) {
        Grid->SetCell(StatusColumn, r, "");
        Grid->SetCell(CountColumn, r, "");
    }
}
