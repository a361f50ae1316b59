// Conditions of the SQL engine answered through a tag of a DBF table's
// index file (structural MDX or CDX, single-tag NDX or NTX): the records
// whose key may satisfy the condition,
// read instead of the whole table. The answer is always a superset of the
// records that satisfy it (the scan checks every condition again), so the
// rows are those of a full scan:
// - only tags that hold one entry per record of the table (a tag another
//   program left behind while appending records is not used) and whose
//   first and last keys are those their records give (not
//   a tag built under another collation or code page), on exactly one column, without a filter, that list every
//   record (an xBase UNIQUE tag, which keeps one record per key, is never
//   used);
// - texts: equality only (a key's trailing blanks and zeros are what the
//   decoded text drops), in the table's code page; a text the code page
//   cannot hold leaves the condition to the scan;
// - numbers: equality and ranges on N, F (every format) and B, I (CDX)
//   columns of at most 15 digits, with bounds widened by a relative 1e-9 so
//   that values too close to call are kept (NTX keys, numbers written with
//   the key's decimals: out to the next value of that precision); "not
//   equal" is never answered.
#pragma once

#include "dal/UVirtualTable.h"

#include <vector>

class TDBFDBase;
class TDBFIndexFile;

// True when a tag answers `condition`; `recNos` then holds the 0-based
// record numbers to read, ascending, each once. The table's record buffer
// is moved.
bool DBFTagCandidates(TDBFDBase& table, TDBFIndexFile& index, const TVirtualCondition& condition,
                      std::vector<int>& recNos);
// Whether a tag of the index file may answer conditions of this operation
// on the column (the checks that need no reading of the tag's entries:
// DBFTagCandidates may still decline).
bool DBFTagMayAnswer(const TDBFDBase& table, const TDBFIndexFile& index, int column, int operation);
