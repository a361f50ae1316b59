// The database reader over the data access layer, used for both database
// kinds. It runs its statement through a script whose data set is Query, so
// the rows of the last row-returning statement are the ones read; rows are
// walked forward only with the provider fetching FetchRows rows per round
// trip, so memory does not grow with the size of the result.
// Invariants: Query, Script and DBHelper are owned and Script's data set is
// always the current Query; values are produced for the current row only.
#pragma once

#include "db/UDBReader.h"

#include <memory>
#include <string>

class TUniQuery;
class TUniScript;
class TDBHelper;
struct TDAField;

class TUniDBReader : public TDBReader {
public:
    BM_CLASS_NAME(TUniDBReader)
    TUniDBReader();
    ~TUniDBReader() override;

    std::unique_ptr<TUniQuery> Query;
    std::unique_ptr<TUniScript> Script;
    std::unique_ptr<TDBHelper> DBHelper;
    // The layer reads forward only; a statement with "declare " is still
    // marked two-way, which only matters to layers that can scroll.
    bool UniDirectional = true;

    void Open() override;
    void Close() override;
    void OpenFirst(int n) override;
    void GotoIndex(int index) override;
    bool HasNext() override;
    void Next() override;
    std::string GetFieldName(int index) override;
    std::string GetValue(int index) override;
    std::string FilteredValue(int index) override { return GetValue(index); }
    const std::string& GetValueRef(int index, std::string& scratch) override;
    const std::string& FilteredValueRef(int index, std::string& scratch) override {
        return GetValueRef(index, scratch);
    }
    void SetFetchRows(int n) override;
    int GetFetchRows() override;
    void SetConnection(TUniConnection* connection) override;
    void CalcRecordCount();

    // The text a field's value travels as (fixed date and time texts when
    // standardDateTimeText is on, hexadecimal for byte fields).
    static std::string ValueText(const TDAField& field, bool standardDateTimeText);
    // The same text; a reference to the field's own when it is that text.
    static const std::string& ValueTextRef(const TDAField& field, bool standardDateTimeText, std::string& scratch);

private:
    void FillFieldNames();
    int FFetchRows = 50;
};
