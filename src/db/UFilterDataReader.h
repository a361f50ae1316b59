// Decorators over another reader (never owned): one forwards everything, one
// exposes a chosen subset and order of columns, one a window of rows. The
// adapter owns the column reader it made last and frees it when replaced.
// Invariant: freeing a filter reader never frees its Inner.
#pragma once

#include "db/UDataReader.h"

#include <memory>
#include <string>
#include <vector>

class TFilterDataReader : public TDataReader {
public:
    BM_CLASS_NAME(TFilterDataReader)
    explicit TFilterDataReader(TDataReader* inner = nullptr) : Inner(inner) {}

    TDataReader* Inner;

    int GetRowIndex() override { return Inner->GetRowIndex(); }
    std::string GetRowText() override { return Inner->GetRowText(); }
    bool GetWriteHeader() override { return Inner->GetWriteHeader(); }
    std::string GetDescription() override;
    void Open() override { Inner->Open(); }
    void Close() override { Inner->Close(); }
    void GotoIndex(int index) override { Inner->GotoIndex(index); }
    bool HasNext() override { return Inner->HasNext(); }
    void Next() override { Inner->Next(); }
    std::string GetFieldName(int index) override { return Inner->GetFieldName(index); }
    std::string GetValue(int index) override { return Inner->GetValue(index); }
    std::string FilteredValue(int index) override { return Inner->FilteredValue(index); }
    const std::string& GetValueRef(int index, std::string& scratch) override {
        return Inner->GetValueRef(index, scratch);
    }
    const std::string& FilteredValueRef(int index, std::string& scratch) override {
        return Inner->FilteredValueRef(index, scratch);
    }
    int GetRecordCount() override { return Inner->GetRecordCount(); }
    int GetFieldCount() override { return Inner->GetFieldCount(); }
    std::string GetSourceDesc() override { return Inner->GetSourceDesc(); }
    std::string GetBadFileName() override { return Inner->GetBadFileName(); }
};

// Columns holds decimal indexes of Inner's columns in the order to expose.
class TPartColumnDataReader : public TFilterDataReader {
public:
    BM_CLASS_NAME(TPartColumnDataReader)
    TPartColumnDataReader(TDataReader* inner, const std::vector<std::string>* columns)
        : TFilterDataReader(inner), Columns(columns) {}

    const std::vector<std::string>* Columns;

    std::string GetFieldName(int index) override { return Inner->GetFieldName(InnerIndex(index)); }
    std::string GetValue(int index) override { return Inner->GetValue(InnerIndex(index)); }
    std::string FilteredValue(int index) override { return Inner->FilteredValue(InnerIndex(index)); }
    const std::string& GetValueRef(int index, std::string& scratch) override {
        return Inner->GetValueRef(InnerIndex(index), scratch);
    }
    const std::string& FilteredValueRef(int index, std::string& scratch) override {
        return Inner->FilteredValueRef(InnerIndex(index), scratch);
    }
    int GetFieldCount() override { return static_cast<int>(Columns->size()); }

private:
    int InnerIndex(int index) const;
};

// Skips FirstRow - 1 rows of Inner and reports at most MaxRows rows; the row
// loop stops once GetRowIndex passes GetRecordCount.
class TPartRowDataReader : public TFilterDataReader {
public:
    BM_CLASS_NAME(TPartRowDataReader)
    TPartRowDataReader(TDataReader* inner, int firstRow, int maxRows)
        : TFilterDataReader(inner), FirstRow(firstRow), MaxRows(maxRows) {}

    int FirstRow;
    int MaxRows;

    int GetRowIndex() override { return Inner->GetRowIndex() - FirstRow + 1; }
    void GotoIndex(int index) override { Inner->GotoIndex(index + FirstRow - 1); }
    int GetRecordCount() override;
};

class TPartColumnDataReaderAdapter {
public:
    std::unique_ptr<TPartColumnDataReader> Reader;
    TPartColumnDataReader* Wrap(TDataReader* inner, const std::vector<std::string>* columns);
};
