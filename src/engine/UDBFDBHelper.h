// The DBF dialect: identifiers in double quotes as SQLite reads them (the one
// quoting of the SQL layer), "General" and "Memo" as the large-object type
// names, no date functions and no insert-or-update statement.
// Invariant: every name is quoted, whatever its characters.
#pragma once

#include "db/UDBHelper.h"

class TDBFDBHelper : public TDBHelper {
public:
    BM_CLASS_NAME(TDBFDBHelper)

    std::string QuoteName(const std::string& name) const override;
    std::string CharFunction() const override { return "char"; }
    bool HasStringToDateFunction() const override { return false; }
    std::string BlobTypeName() const override { return "General"; }
    std::string ClobTypeName() const override { return "Memo"; }
};
