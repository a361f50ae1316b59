// The reader interface of the row loop: a source handed out one row at a
// time, one column at a time, always as text. Owns the row counter only.
// Invariant: RowIndex is 1-based for an opened reader and 0 before any open.
#pragma once

#include "core/UObject.h"

#include <string>

class TDataReader : public TObject {
public:
    BM_CLASS_NAME(TDataReader)

    bool WriteHeader = false;
    int RowIndex = 0;

    virtual int GetRowIndex() { return RowIndex; }
    virtual std::string GetRowText() { return " Row " + std::to_string(RowIndex); }
    virtual bool GetWriteHeader() { return WriteHeader; }
    virtual std::string GetDescription();
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void OpenAll() { Open(); }
    virtual void OpenFirst(int /*n*/) { Open(); }
    virtual void GotoIndex(int index) = 0;
    virtual bool HasNext() = 0;
    virtual void Next() = 0;
    virtual std::string GetFieldName(int index) = 0;
    virtual std::string GetValue(int index) = 0;
    virtual std::string FilteredValue(int index) { return GetValue(index); }
    // GetValue and FilteredValue without a copy where the reader holds the
    // text itself: a reference to the reader's own text, or to `scratch`
    // filled with it. Valid until the reader moves or `scratch` changes.
    virtual const std::string& GetValueRef(int index, std::string& scratch) { return scratch = GetValue(index); }
    virtual const std::string& FilteredValueRef(int index, std::string& scratch) {
        return scratch = FilteredValue(index);
    }
    virtual int GetRecordCount() = 0;
    virtual int GetFieldCount() = 0;
    virtual bool IsCountUnknown() { return false; }
    virtual std::string GetSourceDesc() = 0;
    virtual std::string GetBadFileName() = 0;
};
