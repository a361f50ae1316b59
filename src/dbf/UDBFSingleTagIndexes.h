// The single-tag index files (dBase III ".NDX", Clipper ".NTX") a table is
// read with. Nothing in a table names them, so a table takes, from its own
// folder, the files named after it and the files the connection lists (by
// file name, in any letter case; a name with a folder part is refused),
// keeping those whose key expression names only fields of the table. They
// are read only and never kept up to date: a write warns about them.
// A file named after the table that cannot be used is reported once; a
// listed file whose key names other fields belongs to another table and is
// passed over.
#pragma once

#include "dbf/UDBFIndexFile.h"

#include <memory>
#include <string>
#include <vector>

class TDBFDBase;

// The names of a connection option's list ("a.ndx; b.ntx", separated by
// ";" or ","), trimmed, empty entries left out.
std::vector<std::string> SplitDBFIndexFileList(const std::string& text);

// The single-tag index files of a table, opened for reading.
std::vector<std::unique_ptr<TDBFIndexFile>> OpenSingleTagIndexFiles(TDBFDBase& table,
                                                                    const std::vector<std::string>& listed);

// Whether an index file is a single-tag one (NDX or NTX).
bool IsSingleTagIndexFile(const TDBFIndexFile& index);
