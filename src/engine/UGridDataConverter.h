// The row loop over a session's convert item: rows from the item's reader,
// column by column into the item's writer, failed rows into the item's
// bad-record file. Item, reader, writer and bad-record file are not owned.
// Invariants: a failed row is never retried and never half-written (Write is
// called only when every column was set); every failed row is counted once.
// When the writer defers rows, the loop keeps each deferred row's index, text
// and the values the writer does not keep itself until the writer settles
// it, and reports its failure then, in row order, as if Write had raised it;
// rows are settled before any other row error is recorded and after the last
// row. A failure that exceeds the error budget while later rows were already
// taken drops them: the loop then stands at the row after the failed one, as
// it would have without deferring.
#pragma once

#include "engine/UIterativeConverter.h"

#include <string>
#include <vector>

class TConvertItem;
class TDataReader;
class TDataWriter;
class TBadFileCreator;

class TGridDataConverter : public TIterativeConverter {
public:
    BM_CLASS_NAME(TGridDataConverter)
    explicit TGridDataConverter(TConvertItem* item = nullptr) : Item(item) {}

    TConvertItem* Item;
    int FieldCount = 0;
    TDataReader* DataReader = nullptr;
    TDataWriter* DataWriter = nullptr;
    TBadFileCreator* BadFileCreator = nullptr;

    void Init() override;
    void StartConvert() override;
    void EndConvert() override;
    void Done() override;
    bool HasNext() override;
    void Next() override;
    void ConvertOneRecord() override;
    // A reader that could not count its rows (-1) is treated as of unknown
    // size, so every row it delivers is converted.
    bool IsTotalUnknown() override;
    void CalcTotalRows() override;
    int CurrentIndex() override;
    bool AfterRows() override;

private:
    struct TPendingRow {
        int Index = 0;
        std::string RowText;
        std::vector<std::string> Values;  // the reader's values of the row
        std::vector<char> Kept;           // per column: the writer keeps the value instead
    };
    // The pending rows; their storage is reused from one settling to the next.
    class TPendingRows {
    public:
        size_t size() const { return FCount; }
        bool empty() const { return FCount == 0; }
        void clear() { FCount = 0; }
        TPendingRow& at(size_t k) { return FRows.at(k < FCount ? k : FRows.size()); }
        TPendingRow& operator[](size_t k) { return FRows[k]; }
        TPendingRow& Add() {
            if (FCount == FRows.size()) FRows.emplace_back();
            return FRows[FCount++];
        }

    private:
        std::vector<TPendingRow> FRows;
        size_t FCount = 0;
    };
    TPendingRows FPending;
    std::string FScratch;    // a value the reader does not hold as text itself
    int FLogicalIndex = -1;  // the loop's row after the budget dropped taken rows
    int FLastIndex = 0;      // the row last taken through ConvertOneRecord
    bool FRowInProgress = false;
    int FStopIndex = -1;  // the failed row that exceeded the budget with later rows taken
    bool RowFailed(size_t k, const std::string& message);
    void RecordWriteError(const std::string& rowText, const std::vector<std::string>& values,
                          const std::string& message);
    // Settles the writer's deferred rows; true when the budget dropped rows.
    bool Settle(bool rowInProgress);
    // The reader's values of the row that the writer does not keep, for a
    // failure report.
    void RowValues(TPendingRow& row);
    // The writer lost its transaction while settling: the loop stands at the
    // row where the loss showed, as without deferring. currentTaken: the row
    // in progress is the last pending one.
    void SettleLost(bool currentTaken);
};
