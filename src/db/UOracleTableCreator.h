// The Oracle table creator: standard quoted identifiers (embedded double
// quotes doubled), upper-case cleaned names of at most 30 characters, index
// names made unique per schema by the table name, and the Oracle rules for
// DEFAULT clauses.
// Invariant: a default value reaches the statement as a quoted literal with
// its quotes doubled, or bare only when it is a plain number.
#pragma once

#include "db/UTableCreator.h"

class TOracleTableCreator : public TTableCreator {
public:
    BM_CLASS_NAME(TOracleTableCreator)
    TOracleTableCreator() { Construct(); }

    std::string GetDefaultClause() const override;
    std::string GetAutoIncrementClause() const override { return ""; }
    bool IndexNamesPerTable() const override { return false; }
    void FillDataTypes() override;
    void FillLobTypes() override;
    int GetMaxTableNameLength() const override { return 30; }
    int GetMaxFieldNameLength() const override { return 30; }
    std::string AdjustNameCase(const std::string& name) const override;
    std::string QuoteName(const std::string& name) const override;
};
