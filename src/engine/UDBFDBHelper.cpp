// The DBF dialect's identifier quoting.
#include "engine/UDBFDBHelper.h"

#include "dal/UDASqlText.h"

std::string TDBFDBHelper::QuoteName(const std::string& name) const { return SqliteQuoteName(name); }
