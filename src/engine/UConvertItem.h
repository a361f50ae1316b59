// The current item of a conversion session as the row loop sees it: the four
// options objects of the item (not owned), the reader and writer taken from
// them, and the item's bad-record file (owned).
// Invariants: DataReader is either the source options' reader or the owned
// row window over it; for the later items of a shared destination DataWriter
// keeps the writer of the first item.
#pragma once

#include "engine/UBadFileCreator.h"
#include "db/UDataReader.h"
#include "db/UDataWriter.h"
#include "db/UFilterDataReader.h"
#include "session/UConvertSession.h"

#include <memory>

class TSourceOptions;
class TDestOptions;

class TConvertItem : public TConvertItemBase {
public:
    BM_CLASS_NAME(TConvertItem)
    TConvertItem();
    ~TConvertItem() override;

    TSourceOptions* SourceOptions = nullptr;
    TDestOptions* DestOptions = nullptr;
    TConvertRowsSelectOptions* RowsSelectOptions = nullptr;
    TConvertMiscOptions* MiscOptions = nullptr;
    TDataReader* DataReader = nullptr;
    TDataWriter* DataWriter = nullptr;
    std::unique_ptr<TBadFileCreator> BadFileCreator;
    std::unique_ptr<TPartRowDataReader> RowWindow;

    void SetOptions(TDataConvertModel* sourceOptions, TDataConvertModel* destOptions,
                    TConvertRowsSelectOptions* rowsSelectOptions, TConvertMiscOptions* miscOptions) override;

    virtual void Prepare();
    void ConfigDataReaderWithConvertRowsSelectOptions();
    // Binds the bad-record file to the open reader and checks that the writer
    // takes every column the reader delivers.
    virtual void DoAfterDataReaderOpen();
    bool HasDataToConvert() const;
    // The source's sample rows, plus one row holding the first filled value
    // of every column the sample leaves empty.
    TSampleRows SampleForDetection() const;
    // The sample holds every source column; the writer counts columns in the
    // order the reader delivers them, which is the selected columns' order.
    TSampleRows SampleInReadOrder(const TSampleRows& rows) const;
    int GetMaxErrors() const;
    // True when this item must not start or end the destination's work
    // because another item of a shared destination does.
    bool SkipsWriterStart() const;
    bool SkipsWriterEnd() const;
};

// Makes the item findable as "UConvertItem.TConvertItem"; safe to call twice.
void RegisterConvertItemClass();
