// The "Oracle" provider of the data access layer over the thin-mode client:
// connection settings and options, typed binds (including array DML in one
// round trip with per-row counts and batch errors), the mapping of Oracle
// column types to DAL field types, and the catalogue kinds "Tables",
// "Columns", "Indexes" and "IndexColumns" read from the dictionary views.
// Restriction values reach the dictionary queries only as bind values.
#pragma once

#include "dal/UDAProvider.h"
#include "oracle/UOraConnection.h"

#include <string>
#include <vector>

// Registers the provider under the name "Oracle" (idempotent).
void RegisterOracleProvider();

namespace ora {

TDAFieldDef OracleFieldDef(const TColumnInfo& column);

// The bind columns for the markers of a statement: one per marker
// occurrence (SQL) or per distinct name (PL/SQL), values encoded per row.
// rows[i][j] is the value of params[j] in row i. Raises "Parameter 'x' not
// found" for a marker without a parameter and "Invalid ... text" for values
// that do not fit their declared type.
std::vector<TBindColumn> BuildBindColumns(const std::string& sql, TStatementKind kind,
                                          const std::vector<TDAParam>& params,
                                          const std::vector<std::vector<TDAValue>>& rows, bool useUnicode,
                                          uint32_t maxStringSize);

// Connect options from DAL settings (server text, credentials, options).
TConnectOptions ConnectOptionsFrom(const TDAConnectSettings& settings);

}  // namespace ora
