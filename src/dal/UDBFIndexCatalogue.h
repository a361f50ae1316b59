// The indexes a DBF table's index files give the catalogue (the structural
// MDX or CDX file, then the NDX and NTX files the table is read with): one
// per tag whose key is a single column of the table, on that column. A tag that only keeps the first record of each key (an xBase
// UNIQUE tag) does not make the column's values unique, so it is a plain
// index; a Visual FoxPro candidate tag without a filter is unique; nothing
// is a primary key. A tag on any other expression, with a filter, or whose
// expression names fields the table does not have is reported once as a
// warning and left out, never guessed.
#pragma once

#include <string>
#include <vector>

class TDBFData;

struct TDBFCatalogueIndex {
    std::string Name;    // the tag's name
    std::string Column;  // the column as the SQL layer names it
    bool Unique = false;
    bool Descending = false;
};

// Nothing when the table has no index file; raises when its structural
// index file cannot be read (an NDX or NTX file that cannot be read is
// reported and left out).
std::vector<TDBFCatalogueIndex> DBFCatalogueIndexes(TDBFData& data);
