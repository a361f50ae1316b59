// Positioned file access for table, memo and index files. Reads go through a
// read-ahead window so that a sequential walk over records costs one system
// call per window, not per record; every write drops the window. The file
// is opened for reading and writing unless read-only access is asked for;
// exclusive access holds an exclusive lock on the file for the stream's life.
#pragma once

#include "platform/UHandle.h"

#include <cstdint>
#include <string>
#include <vector>

enum class TDBFOpenMode { ReadOnly, ReadWriteShared, ReadWriteExclusive, CreateShared, CreateExclusive };

// The file operations that change tables on disk, as the fault seam sees them.
enum class TDBFFileOp { Write, Rename, Sync, Remove };
// Test seam: when a hook is set it is called before every write of a stream
// and every rename, fsync and removal of table maintenance; a hook that
// throws makes that operation fail (a hook may also end the process).
using TDBFFileFaultHook = void (*)(TDBFFileOp op, const std::string& path);
void SetDBFFileFaultHook(TDBFFileFaultHook hook);
void DBFFileFaultPoint(TDBFFileOp op, const std::string& path);

class TDBFStream {
public:
    // Raises "Cannot open file %s: <reason>" (or "File %s is in use" when the
    // exclusive lock is taken).
    TDBFStream(const std::string& fileName, TDBFOpenMode mode);
    ~TDBFStream();
    TDBFStream(const TDBFStream&) = delete;
    TDBFStream& operator=(const TDBFStream&) = delete;

    const std::string& FileName() const { return FFileName; }
    bool Writable() const { return FWritable; }
    int64_t Size() const;
    // The size last seen when it is at least `needed` (no system call), else
    // Size(): a file that grew is seen again, one that shrank shows in reads.
    int64_t SizeAtLeast(int64_t needed) const;
    // Reads up to n bytes at pos; returns the number read (short at end of file).
    size_t ReadAt(int64_t pos, void* buf, size_t n);
    // Writes n bytes at pos; raises "Written %d bytes instead of %d" on a short write.
    void WriteAt(int64_t pos, const void* buf, size_t n);
    void Truncate(int64_t size);
    // Flushes the file's data to the disk (fsync).
    void Sync();
    // The window size used for read-ahead (0 turns it off).
    void SetReadAhead(size_t bytes);

private:
    std::string FFileName;
    TFd FFd;
    bool FWritable = false;
    size_t FReadAhead = 64 * 1024;
    std::vector<char> FWindow;
    int64_t FWindowPos = 0;
    size_t FWindowLen = 0;
    mutable int64_t FSizeSeen = -1;  // the size at the last Size(); -1 after a write
};
