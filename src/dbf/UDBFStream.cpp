/*
 * Wraps a file descriptor for positioned reads and writes with pread and pwrite, so no shared file
 * offset is kept between calls. Reads go through one window buffer that is refilled only when a
 * request falls outside it. Writes and truncation drop the window and the cached size, so later
 * reads and size checks go back to the disk. A process-wide hook, when set, runs before each write
 * and each sync so that tests can make them fail.
 */
#include "dbf/UDBFStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Shared by all streams; null means no fault is injected.
TDBFFileFaultHook gFaultHook = nullptr;
}

void SetDBFFileFaultHook(TDBFFileFaultHook hook) { gFaultHook = hook; }

void DBFFileFaultPoint(TDBFFileOp op, const std::string& path) {
    if (gFaultHook) gFaultHook(op, path);
}

TDBFStream::TDBFStream(const std::string& fileName, TDBFOpenMode mode) : FFileName(fileName) {
    // O_CLOEXEC keeps the descriptor from leaking into programs started by exec.
    int flags = O_CLOEXEC;
    switch (mode) {
        case TDBFOpenMode::ReadOnly: flags |= O_RDONLY; break;
        case TDBFOpenMode::ReadWriteShared:
        case TDBFOpenMode::ReadWriteExclusive: flags |= O_RDWR; break;
        case TDBFOpenMode::CreateShared:
        // The create modes empty an existing file; the 0644 permissions apply only when the file
        // is newly made.
        case TDBFOpenMode::CreateExclusive: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    FFd.reset(::open(fileName.c_str(), flags, 0644));
    if (!FFd) throw std::runtime_error("Cannot open file " + fileName + ": " + std::strerror(errno));
    FWritable = mode != TDBFOpenMode::ReadOnly;
    if (mode == TDBFOpenMode::ReadWriteExclusive || mode == TDBFOpenMode::CreateExclusive) {
        // LOCK_NB makes a lock held elsewhere fail at once instead of waiting; the handle is reset
        // before throwing.
        if (::flock(FFd.get(), LOCK_EX | LOCK_NB) != 0) {
            FFd.reset();
            throw std::runtime_error("File " + fileName + " is in use");
        }
    }
}

TDBFStream::~TDBFStream() = default;

int64_t TDBFStream::Size() const {
    struct stat st;
    if (::fstat(FFd.get(), &st) != 0) throw std::runtime_error("Cannot read the size of " + FFileName);
    FSizeSeen = st.st_size;
    return st.st_size;
}

int64_t TDBFStream::SizeAtLeast(int64_t needed) const {
    // Example: after 1000 bytes were seen, a need of 800 returns 1000 without fstat. A need of
    // 1200, or any call after a write has set -1, asks the system again.
    if (FSizeSeen >= 0 && needed <= FSizeSeen) return FSizeSeen;
    return Size();
}

void TDBFStream::SetReadAhead(size_t bytes) {
    FReadAhead = bytes;
    FWindowLen = 0;
}

// pread may return fewer bytes than asked, so it is called in a loop. EINTR retries, and 0 (end of
// file) ends the loop, so the result can be less than n.
static size_t PreadAll(int fd, char* buf, size_t n, int64_t pos, const std::string& name) {
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, buf + done, n - done, pos + int64_t(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("Cannot read file " + name + ": " + std::strerror(errno));
        }
        if (r == 0) break;
        done += size_t(r);
    }
    return done;
}

size_t TDBFStream::ReadAt(int64_t pos, void* buf, size_t n) {
    if (pos < 0) return 0;
    char* out = static_cast<char*>(buf);
    // With read-ahead off, or for requests at least as large as the window, the window is bypassed
    // and left as it was.
    if (FReadAhead == 0 || n >= FReadAhead) return PreadAll(FFd.get(), out, n, pos, FFileName);
    // The window is refilled, starting at pos, only when [pos, pos+n) is not wholly inside it.
    // Example: with a 64 KiB window at 0, a 100-byte read at 65500 ends at 65600, so the window is
    // reloaded from 65500.
    if (!(pos >= FWindowPos && pos + int64_t(n) <= FWindowPos + int64_t(FWindowLen))) {
        FWindow.resize(FReadAhead);
        FWindowPos = pos;
        FWindowLen = PreadAll(FFd.get(), FWindow.data(), FReadAhead, pos, FFileName);
    }
    const int64_t off = pos - FWindowPos;
    // Near the end of the file the window holds fewer bytes than asked, so the copy is clipped;
    // the short count tells the caller the end was reached.
    const size_t avail = off < int64_t(FWindowLen) ? FWindowLen - size_t(off) : 0;
    const size_t m = n < avail ? n : avail;
    std::memcpy(out, FWindow.data() + off, m);
    return m;
}

void TDBFStream::WriteAt(int64_t pos, const void* buf, size_t n) {
    // Dropped before anything else, so a failed write also leaves no stale window or size behind.
    FWindowLen = 0;
    FSizeSeen = -1;
    if (!FWritable) throw std::runtime_error("File " + FFileName + " is open for reading only");
    // The hook runs before any byte is written, so a hook that throws leaves the file untouched.
    if (gFaultHook) gFaultHook(TDBFFileOp::Write, FFileName);
    const char* p = static_cast<const char*>(buf);
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pwrite(FFd.get(), p + done, n - done, pos + int64_t(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("Cannot write file " + FFileName + ": " + std::strerror(errno));
        }
        // If pwrite returns 0 the loop stops, and the check below reports the short write.
        if (r == 0) break;
        done += size_t(r);
    }
    if (done != n)
        throw std::runtime_error("Written " + std::to_string(done) + " bytes instead of " + std::to_string(n));
}

void TDBFStream::Truncate(int64_t size) {
    FWindowLen = 0;
    FSizeSeen = -1;
    if (::ftruncate(FFd.get(), size) != 0)
        throw std::runtime_error("Cannot truncate file " + FFileName + ": " + std::strerror(errno));
}

void TDBFStream::Sync() {
    // The fault point comes before fsync, so an injected failure skips the flush.
    DBFFileFaultPoint(TDBFFileOp::Sync, FFileName);
    if (::fsync(FFd.get()) != 0)
        throw std::runtime_error("Cannot flush file " + FFileName + ": " + std::strerror(errno));
}
