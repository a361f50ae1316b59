// Recognises the format of a table file and creates the table object of
// that format. Recognition looks at the version byte first and then at the
// field type letters, which may raise the format (a dBase III file with F
// fields is a dBase IV/V table; letters only Visual FoxPro knows make it a
// Visual FoxPro table).
#pragma once

#include "dbf/UDBFDBase.h"

#include <memory>
#include <string>

// The table file path for a folder and a table name (".DBF" added when the
// name has no extension).
std::string DBFTablePath(const std::string& database, const std::string& tableName);
// The format of the table file: `option` unless it is dfAuto, the recognised
// format otherwise; a missing file gives `option`. Raises "Invalid header
// size (%d): %s" for a file shorter than 32 bytes.
TDBFFormat GetDBFFormat(const std::string& database, const std::string& tableName, TDBFFormat option);
// A table object of the given format (not prepared); dfAuto raises
// "Unknown DBFFormat dfAuto".
std::unique_ptr<TDBFDBase> CreateDBFTable(TDBFFormat format, const std::string& database, const std::string& tableName,
                                          TDBFCodePage codePage = dpDefault, TDBFConnectMode connectMode = cmShared,
                                          TDBFIndexKind indexOnReading = ikNative);
// Recognises, creates and prepares.
std::unique_ptr<TDBFDBase> OpenDBFTable(const std::string& database, const std::string& tableName,
                                        TDBFFormat option = dfAuto, TDBFCodePage codePage = dpDefault,
                                        TDBFConnectMode connectMode = cmShared);
