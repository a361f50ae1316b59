// The row loop over a session's convert item: rows from the item's reader,
// column by column into the item's writer, failed rows into the item's
// bad-record file. Item, reader, writer and bad-record file are not owned.
// Invariants: a failed row is never retried and never half-written (Write is
// called only when every column was set); every failed row is counted once.
#pragma once

#include "engine/UIterativeConverter.h"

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
};
