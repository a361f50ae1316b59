// The writer that executes one parameterised statement per row over the data
// access layer: "Replace" deletes the target rows first (committed at once),
// then every row is one execution of the prepared insert, update or merge,
// inside a transaction committed every CommitInterval rows and at the end.
// Statement texts, parameter names, number formats and null markers come
// from the SqlCreator of the destination structure. Texts become typed
// parameter values here; number and date texts keep their exact digits,
// since the layer carries values as text to the provider.
// Invariants: Params and ParamTypes are looked up once per PrepareStatement,
// one per destination column in column order, under the SqlCreator's
// parameter names; RowCount counts every row handed to Write, failed ones
// included, so commits fall on every CommitInterval-th row. Rows accepted
// since the last commit are counted; when a commit fails or the connection is
// lost they are reported as rolled back, never as written.
// Deferred rows: when the statement is a plain insert and the row loop takes failures through OnRowFailed, Write keeps the row's
// bound values and executes the kept rows in arrays of ArraySize rows that
// stop at their first failing row; the rest of the array is executed next,
// so every row is tried exactly as one execution per row would try it, and
// failures reach OnRowFailed in row order. Arrays never cross a commit point
// (a multiple of CommitInterval in RowCount), rows of differing parameter
// types or with texts beyond 4000 bytes outside LOB columns go in separate
// executions, and rows dropped by OnRowFailed are taken out of RowCount
// again. A column's values, nulls included, are bound with one type for the
// whole item (BindTypes), so that nulls do not end an array.
#pragma once

#include "dal/UDAFieldTypes.h"
#include "dal/UDAValue.h"
#include "db/UDBWriter.h"

#include <memory>
#include <string>
#include <vector>

class TUniQuery;
class TDBHelper;
struct TDAParam;

class TUniDBWriter : public TDBWriter {
public:
    BM_CLASS_NAME(TUniDBWriter)
    TUniDBWriter();
    ~TUniDBWriter() override;

    std::string DateLog;
    std::string ProviderName;
    int ColumnCount = 0;
    std::unique_ptr<TDBHelper> DBHelper;
    std::vector<size_t> Params;  // positions in Query->Params, one per column
    std::vector<TFieldType> ParamTypes;
    std::vector<bool> ServerDates;       // per column: the statement converts its date text
    std::vector<std::string> DateMasks;  // per column converting dates: the mask of its format
    std::vector<TFieldType> BindTypes;   // per column: the type its values, nulls too, are bound with
    std::unique_ptr<TUniQuery> Query;
    int CommitInterval = 1000;
    int RowCount = 0;
    bool UseUnicode = false;
    bool Disabled = false;
    int64_t Committed = 0;  // rows of this work committed
    int64_t Pending = 0;    // rows executed since the last commit

    int64_t CommittedRows() const override { return Committed; }
    int ArraySize = 100;     // rows per array execution; 1 executes each row in Write
    int64_t Executions = 0;  // executions of the write statement in this work; an array counts once

    bool DefersRows() override { return FDefer && OnRowFailed && ArraySize > 1; }
    size_t DeferredRows() const override { return FDeferred.size(); }
    void SettleRows() override;
    bool KeepsValue(int index) const override;
    const std::string& DeferredValue(size_t row, int index) const override;
    // Whether this writer's destination executes arrays of rows.
    virtual bool CanDeferRows() { return false; }

    void SetConnection(TUniConnection* connection) override;
    void BeforeWork() override;
    void AfterWork() override;
    void SetValue(int index, const std::string& value) override;
    void Write() override;
    std::string GetDesc() override;

    virtual void PrepareStatement();
    virtual void CommitWork();
    virtual bool CanPrepare();
    virtual void CheckTargetTable() {}
    virtual void BeforePrepare() {}
    virtual void ReleaseStatement();

protected:
    TDAParam& Param(int index);
    void ClearTarget();
    static std::string WithStatement(const std::string& sql, const std::string& message);
    // Commits, or raises EWriteTransactionLost naming the rows rolled back.
    void CommitPending();
    [[noreturn]] void RaiseTransactionLost(const std::string& what, const std::string& message);

private:
    struct TDeferredRow {
        std::vector<TDAValue> Values;  // per parameter of Query, in its order
        std::vector<TFieldType> Types;
        std::string DateLog;      // kept while RowNo <= 20, for the error log
        int RowNo = 0;            // RowCount when the row was handed to Write
        bool Alone = false;       // executed on its own (long texts)
        std::vector<char> AsSet;  // per column: Values holds the text SetValue got
    };
    bool FDefer = false;
    std::vector<char> FLobParam;  // per parameter of Query: a LOB column's
    TFieldType BindTypeOf(TFieldType t, bool serverDate) const;
    std::vector<TDeferredRow> FDeferred;
    // The rows SettleRows is executing, which FDeferred no longer holds.
    const std::vector<TDeferredRow>* FSettling = nullptr;
    // Per column of the row being written: SetValue bound its value as it came.
    std::vector<char> FAsSet;
    // Settled rows kept for their storage, which the next deferred rows reuse.
    std::vector<TDeferredRow> FSpare;
    std::vector<std::vector<TDAValue>> FBatch;
    void DeferRow();
    bool CommitPoint(int rowNo) const;
    // A deferred row failed: logs and reports it; false when the rows after
    // it are dropped.
    bool DeferredRowFailed(std::vector<TDeferredRow>& rows, size_t k, const std::string& message);
};
