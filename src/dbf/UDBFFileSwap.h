// Replacing a table's files (table, memo, index) together, so that a crash,
// a full disk or a kill at any moment leaves either the old files or the new
// ones, never a mixture or a truncated table.
//
// The new files are written beside the old ones under temporary names and
// flushed. Commit then flushes the folder, writes a small journal beside the
// table naming every rename and removal still to do (written under a
// temporary name and renamed, so it is either whole or absent), performs
// them, and removes the journal. Every open of the table (see
// DBFFinishPendingSwap) finishes a swap whose journal it finds: the journal
// exists only once all new files are whole, so finishing is always possible
// and repeating a step already done is harmless. Every temporary file is
// listed beside the table (the journal's name + ".TMP") before it is made,
// so that without a journal the temporary files an interrupted operation
// left are removed; the original files were never touched.
//
// While a swap is written the table's folder holds an exclusive lock, which
// the finishing on open waits for (a bounded wait).
#pragma once

#include "platform/UHandle.h"

#include <string>
#include <vector>

// The temporary name a new file is written under before it replaces `path`.
std::string DBFTempPath(const std::string& path);
// The journal of a table file.
std::string DBFJournalPath(const std::string& tablePath);
bool DBFFileExists(const std::string& path);
// Durable file operations (each passes the fault seam first).
void DBFSyncFile(const std::string& path);
void DBFSyncFolder(const std::string& folder);
// Raises "Cannot rename file, error "%s"" with the system's message.
void DBFRenameFile(const std::string& from, const std::string& to);
// Ignores a missing file; raises "Cannot delete file, error "%s"".
void DBFRemoveFile(const std::string& path);
// Copies the first `limit` bytes (all when negative) of a file into a new file.
void DBFCopyFile(const std::string& from, const std::string& to, int64_t limit = -1);

// Finishes (or clears up after) an interrupted swap of the table file
// `tablePath`; does nothing when there is no trace of one. Raises when the
// journal cannot be carried out (the files are then left as they are).
void DBFFinishPendingSwap(const std::string& tablePath);

class TDBFFileSwap {
public:
    // Takes the folder's lock; the table file names the journal.
    explicit TDBFFileSwap(const std::string& tablePath);
    // Removes the temporary files of a swap that was not committed.
    ~TDBFFileSwap();
    TDBFFileSwap(const TDBFFileSwap&) = delete;
    TDBFFileSwap& operator=(const TDBFFileSwap&) = delete;

    // `temp` (written completely by the caller) replaces `target`.
    void Replace(const std::string& temp, const std::string& target);
    // `target` is removed with the swap.
    void Remove(const std::string& target);
    // A temporary file the swap owns (removed when it is not committed).
    void AddTemp(const std::string& temp);
    // Flushes the new files and the folder, records the journal and carries
    // it out. A failure before the journal is recorded leaves the old files
    // as they were; a failure after it leaves the journal, which the next
    // open of the table finishes.
    void Commit();
    // Removes the temporary files now.
    void Discard();
    // Discard for an operation that is failing: does nothing once committed
    // and keeps the operation's own error by swallowing its own.
    void DiscardAfterFailure() noexcept;
    bool Committed() const { return FCommitted; }

private:
    struct TStep {
        std::string From;  // empty: remove To
        std::string To;
    };
    std::string FTablePath;
    std::string FFolder;
    TFd FLock;
    std::vector<TStep> FSteps;
    std::vector<std::string> FTemps;
    bool FCommitted = false;
    bool FJournalWritten = false;
};
