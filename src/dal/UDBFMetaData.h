// Catalogue requests of a DBF folder: metadata kinds, restrictions, tables,
// columns, indexes and index columns, constraints. Restriction values are
// trimmed and compare case-insensitively; an empty one matches all. Rows are
// built from the registered tables' field descriptions, never from SQL text.
#pragma once

#include "dal/UDAProvider.h"

#include <map>
#include <memory>
#include <string>

class TDBFDirectConnector;

class TDBFMetaData {
public:
    explicit TDBFMetaData(TDBFDirectConnector& connector) : FConnector(connector) {}
    // Raises "Unsupported metadata kind" for other kinds, and
    // "TABLE_NAME restriction must be set" for constraints without a table.
    std::unique_ptr<TDACursor> GetMetaData(const std::string& kind,
                                           const std::map<std::string, std::string>& restrictions);

private:
    TDBFDirectConnector& FConnector;
};
