// The session file of a tables-to-tables run from a DBF folder into the
// SCOTT schema of an Oracle test server, as the program saves one: the
// [Load] keys with the items, table maps, field maps and error budget the
// test chooses, then the logon sections of both sides. Lines end in CR LF.
#pragma once

#include "support/OracleTestServer.h"

#include <string>
#include <vector>

namespace bmtest {

inline std::string TableSetSessionText(const std::string& dbfDir, const OracleTestServer& server,
                                       const std::string& items, const std::string& tableMaps,
                                       const std::string& fieldsMaps, int errorsToAllow) {
    const std::vector<std::string> lines{"[Load]",
                                         "ConvertType=TableSetToTableSet",
                                         "SourceType=TableSet",
                                         "DestType=TableSet",
                                         "SourceStoreType=",
                                         "SourceSchema=",
                                         "ShowViews=0",
                                         "SelectedItems=" + items,
                                         "Columns=",
                                         "MapColumns=0",
                                         "SourceTable=",
                                         "SelectedFields=",
                                         "DestSchema=SCOTT",
                                         "LoadType=Append",
                                         "TableMaps=" + tableMaps,
                                         "FieldsMaps=" + fieldsMaps,
                                         "LoadRowsType=",
                                         "LoadRows=0",
                                         "SkipRows=0",
                                         "ErrorsToAllow=" + std::to_string(errorsToAllow),
                                         "[SourceDB]",
                                         "Database=" + dbfDir,
                                         "DBFFormat=dfAuto",
                                         "[TargetDB]",
                                         "Username=scott",
                                         "Password=tiger",
                                         "Server=" + server.host(),
                                         "Port=" + std::to_string(server.port()),
                                         "Database=" + server.service()};
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

}  // namespace bmtest
