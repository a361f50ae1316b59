// Refusals of the read-only index files.
#include "dbf/UDBFReadOnlyIndexFile.h"

#include <stdexcept>

// Throws a runtime_error naming the file; because it is [[noreturn]], the value-returning refusals
// below can end on the call alone, without a return statement.
void TDBFReadOnlyIndexFile::RefuseWrite() const {
    throw std::runtime_error("Index file " + FileName() + " is read only");
}

// Each writing entry point calls RefuseWrite before touching anything, so the file is never
// changed.
void TDBFReadOnlyIndexFile::Create(const std::vector<TIndexFieldValue>&) { RefuseWrite(); }
void TDBFReadOnlyIndexFile::AddIndex(const TIndexFieldValue&) { RefuseWrite(); }
void TDBFReadOnlyIndexFile::DeleteIndex(const std::string&) { RefuseWrite(); }
void TDBFReadOnlyIndexFile::ZapIndex() { RefuseWrite(); }
bool TDBFReadOnlyIndexFile::EncodeNode(int, const TDBFIndexNode&, bool, std::string&) const { RefuseWrite(); }
int64_t TDBFReadOnlyIndexFile::AllocateNode(int, TDBFIndexNode&) { RefuseWrite(); }
