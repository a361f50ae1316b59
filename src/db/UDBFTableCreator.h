// The DBF table creator: names of at most 10 characters per column, no schema
// and no DEFAULT or NOT NULL support, and the switch of a connection that
// detects table formats automatically to the Visual FoxPro format while its
// statements run (new tables need a format), switched back afterwards even
// when a statement failed.
// Invariant: identifiers are bracketed only when the bracketed text cannot end
// early or be read as a statement end or comment by the script splitter;
// otherwise they are standard quoted identifiers.
#pragma once

#include "db/UTableCreator.h"

class TUniConnection;

class TDBFTableCreator : public TTableCreator {
public:
    BM_CLASS_NAME(TDBFTableCreator)
    TDBFTableCreator() { Construct(); }

    bool FormatSwitched = false;

    void BeforeExecute() override;
    void AfterExecute() override;
    std::string GetTableName() const override;
    std::string GetDefaultClause() const override { return ""; }
    std::string GetAutoIncrementClause() const override { return ""; }
    void FillDataTypes() override;
    void FillLobTypes() override;
    int GetMaxFieldNameLength() const override { return 10; }
    bool SupportsDefault() const override { return false; }
    bool SupportsNotNull() const override { return false; }
    std::string QuoteName(const std::string& name) const override;

private:
    TUniConnection* Connection() const;
};
