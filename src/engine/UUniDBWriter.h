// The writer that executes one parameterised statement per row over the data
// access layer: "Replace" deletes the target rows first (committed at once),
// then every row is one execution of the prepared insert, update or merge,
// inside a transaction committed every CommitInterval rows and at the end.
// Texts become typed parameter values here; number and date texts keep their
// exact digits, since the layer carries values as text to the provider.
// Invariants: Params and ParamTypes are looked up once per PrepareStatement,
// one per destination column in column order; RowCount counts every row
// handed to Write, failed ones included, so commits fall on every
// CommitInterval-th row.
#pragma once

#include "dal/UDAFieldTypes.h"
#include "db/UNumberFormatParser.h"
#include "engine/UDBWriter.h"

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
    std::vector<std::string> DateMasks;  // per column; empty: bound as a typed value
    std::vector<TNumberFormat> NumberFormats;  // per column; decided by its first value
    std::unique_ptr<TUniQuery> Query;
    int CommitInterval = 1000;
    int RowCount = 0;
    bool UseUnicode = false;
    bool Disabled = false;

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

    // Statement texts of the destination. Parameters are named P1..Pn in
    // column order.
    std::string QualifiedTableName() const;
    std::string ParamName(int index) const { return "P" + std::to_string(index + 1); }
    // The date parser's mask of a date column with a format, else empty.
    std::string DateMask(int index) const;
    std::string Placeholder(int index) const;
    TFieldType FieldTypeAt(int index) const;
    bool HasLobColumns() const;
    bool HasDBType(const std::string& nativeType) const;
    std::string BuildDeleteSQL() const;
    std::string BuildInsertSQL() const;
    std::string BuildUpdateSQL() const;
    std::string BuildWriteSQL() const;
    static bool IsNullDateText(const std::string& text);
    bool IsNullMarker(const std::string& column, const std::string& value) const;

protected:
    TDAParam& Param(int index);
    std::string ParseNumber(int index, const std::string& value);
    void ClearTarget();
    static std::string WithStatement(const std::string& sql, const std::string& message);
};
