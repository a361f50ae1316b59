// The "Oracle" provider of the data access layer over the thin-mode client:
// connection settings and options, typed binds (including array DML in one
// round trip with per-row counts and batch errors), the mapping of Oracle
// column types to DAL field types, and the catalogue kinds "Tables",
// "Columns", "Indexes" and "IndexColumns" read from the dictionary views.
// Restriction values reach the dictionary queries only as bind values.
//
// Server text: "host:port:SID" (falls back to a service of that name when the
// listener knows no such SID), "host:port/service", "[tcps://]host[:port]/
// service", a full descriptor, or a tnsnames.ora alias; a Server without ":"
// together with Port and Database means host, port and SID; an empty Server
// takes Database as the server text.
// Options (case-insensitive names, text values):
//   ConnectMode        cmNormal (default), cmSysDBA, cmSysOper
//   UseUnicode         True: wide-string parameters go as NVARCHAR2 (UTF-16)
//   AutoCommit         True: statements outside StartTransaction commit on
//                      their own; default False (Commit/Rollback explicit)
//   ConnectTimeout     seconds for the whole logon (default 15; the older
//                      name ConnectionTimeout is read when it is absent)
//   CallTimeout        seconds one call may take (0 = no limit; keepalive
//                      still ends a session whose peer is gone); a timeout
//                      ends the session (older name: CommandTimeout)
//   TnsNamesFile       tnsnames.ora to use instead of TNS_ADMIN/ORACLE_HOME
//   SSLCAFile          PEM file with trust anchors for TCPS
//   SSLCertFile        client certificate (PEM) for listeners that ask for one
//   SSLKeyFile         its private key (PEM; default: in SSLCertFile)
//   SSLServerCertDN    subject DN the server certificate must have
//   SSLServerName      host name the server certificate must carry
//   SSLVerify          False switches certificate checks off (default True)
// "Direct" and "CharLength" are accepted and have no effect. The server's
// warnings (for example ORA-28002 at logon) are logged at warning level.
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
// that do not fit their declared type. With `refer`, texts and bytes sent as
// they stand are referred to (TBindColumn::Refs) instead of copied: `rows`
// must then outlive the execution of the columns.
std::vector<TBindColumn> BuildBindColumns(const std::string& sql, TStatementKind kind,
                                          const std::vector<TDAParam>& params,
                                          const std::vector<std::vector<TDAValue>>& rows, bool useUnicode,
                                          uint32_t maxStringSize, bool refer = false);

// Connect options from DAL settings (server text, credentials, options).
TConnectOptions ConnectOptionsFrom(const TDAConnectSettings& settings);

}  // namespace ora
