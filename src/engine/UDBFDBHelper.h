// The DBF dialect: bracketed identifiers as the DBF engine and its SQL layer
// read them, "General" and "Memo" as the large-object type names, no date
// functions and no insert-or-update statement.
// Invariant: a name containing "]" (which cannot stand inside brackets) is
// written as a double-quoted identifier with embedded quotes doubled.
#pragma once

#include "db/UDBHelper.h"

class TDBFDBHelper : public TDBHelper {
public:
    BM_CLASS_NAME(TDBFDBHelper)

    std::string QuoteName(const std::string& name) const override;
    bool HasStringToDateFunction() const override { return false; }
    std::string BlobTypeName() const override { return "General"; }
    std::string ClobTypeName() const override { return "Memo"; }
};
