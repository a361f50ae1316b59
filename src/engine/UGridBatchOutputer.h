// Writes each item's outcome, row count and destination into the row of a
// grid of items that carries the item's name. The grid is the window side's
// control seen through TBatchGrid; status cells are coloured by their text.
// Invariant: rows before FixedRows (headers) are never searched or emptied;
// an item name that matches no row changes nothing.
#pragma once

#include "engine/UBatchOutputer.h"

#include <vector>

enum class TGridColumnKind { gckText, gckButton, gckList };
enum class TBatchStatusColour { bscRed, bscPurple, bscGreen, bscOlive };

// "Failed" red, "Partly" purple, "Success" green, any other text olive.
TBatchStatusColour BatchStatusColour(const std::string& outcome);

class TBatchGrid {
public:
    virtual ~TBatchGrid() = default;
    virtual int RowCount() const = 0;
    virtual std::string Cell(int column, int row) const = 0;
    virtual void SetCell(int column, int row, const std::string& text) = 0;
    virtual TGridColumnKind ColumnKind(int column) const = 0;
    // The choices of a list column.
    virtual std::vector<std::string> Choices(int column) const = 0;
    virtual void AddChoice(int column, const std::string& text) = 0;
};

class TGridBatchOutputer : public TBatchOutputer {
public:
    TBatchGrid* Grid = nullptr;  // not owned
    int FixedRows = 0;
    int CurrentRow = -1;
    int NameColumn = 0;
    int StatusColumn = 1;
    int CountColumn = 2;
    int DestColumn = 3;

    void SetItemName(const std::string& name) override;
    void SetStatus(const std::string& outcome) override;
    void SetCount(int64_t rows) override;
    void SetDest(const std::string& name) override;
    void Start() override;
    void SetItemCount(int64_t) override {}
    void Finish(int64_t) override {}
    void Message(const std::string&) override {}

private:
    bool HasRow() const { return Grid && CurrentRow >= FixedRows && CurrentRow < Grid->RowCount(); }
};
