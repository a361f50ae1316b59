/*
 * Implements the journalled swap with plain POSIX calls: an flock on the table's folder serialises
 * swaps with the recovery on open, and each step that must survive a crash is followed by an fsync
 * of the file or of the folder. A TDBFFileSwap lists each temporary file in the intent file before
 * it is made, collects rename and remove steps, and Commit writes the journal under ".NEW",
 * renames it into place and replays it through RunSteps. DBFFinishPendingSwap replays a whole
 * journal through the same RunSteps, or, with only an intent file, deletes the temporary files it
 * lists.
 */
#include "dbf/UDBFFileSwap.h"

#include "dbf/UDBFStream.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Every journal and intent file starts with this line; ReadJournal rejects a file whose first line
// differs.
const char kJournalMagic[] = "BMSWAP 1";
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string InFolder(const std::string& folder, const std::string& base) {
    return folder == "/" ? "/" + base : folder + "/" + base;
}

// The folder's lock, waited for at most about ten seconds.
TFd LockFolder(const std::string& folder, const std::string& tablePath) {
    TFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) throw std::runtime_error("Cannot open folder " + folder + ": " + std::strerror(errno));
    // 200 tries 50 ms apart give the bounded wait of about ten seconds; LOCK_NB keeps each try
    // from blocking. The lock lasts as long as the returned descriptor stays open.
    for (int i = 0; i < 200; ++i) {
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return fd;
        // A file system without locks: the table must be free of other users
        // anyway, as every restructuring requires.
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOTSUP) return fd;
        // EWOULDBLOCK means another holder and EINTR an interrupted call; both are retried, any
        // other error raises at once.
        if (errno != EWOULDBLOCK && errno != EINTR)
            throw std::runtime_error("Cannot lock folder " + folder + ": " + std::strerror(errno));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("Table " + tablePath + " is being restructured by another program");
}

void WriteAllFd(int fd, const std::string& text, const std::string& path) {
    DBFFileFaultPoint(TDBFFileOp::Write, path);
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop continues from the count written and
    // retries on EINTR.
    while (done < text.size()) {
        const ssize_t r = ::write(fd, text.data() + done, text.size() - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("Cannot write file " + path + ": " + std::strerror(errno));
        }
        done += size_t(r);
    }
}

void SyncFd(int fd, const std::string& path) {
    DBFFileFaultPoint(TDBFFileOp::Sync, path);
    if (::fsync(fd) != 0) throw std::runtime_error("Cannot flush " + path + ": " + std::strerror(errno));
}

struct TJournalStep {
    std::string From, To;  // base names; From empty: remove To
};

// Reads a journal ("R from<TAB>to", "D <TAB>to") or a list of temporary
// files ("T <TAB>name"); true when it is whole (ends with "END").
bool ReadJournal(const std::string& path, std::vector<TJournalStep>& steps, std::vector<std::string>& temps) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    if (!std::getline(in, line) || line != kJournalMagic) return false;
    while (std::getline(in, line)) {
        if (line == "END") return true;
        const size_t tab = line.find('\t');
        // Each line is a kind letter, a blank, the from name up to a tab, then the to name: "R
        // a.TMP\ta" renames "a.TMP" to "a", and "D \ta" has an empty from.
        if (line.size() < 2 || line[1] != ' ' || tab == std::string::npos) return false;
        const std::string from = line.substr(2, tab - 2), to = line.substr(tab + 1);
        // Names with a slash are refused, so a journal can only name files in the table's folder.
        if (to.empty() || to.find('/') != std::string::npos || from.find('/') != std::string::npos) return false;
        if (line[0] == 'T') temps.push_back(to);
        else if (line[0] == 'R') steps.push_back({from, to});
        else if (line[0] == 'D') steps.push_back({"", to});
        else return false;
    }
    // The text ended without "END", so the file was cut short; entries read so far are still
    // appended to the caller's vectors.
    return false;
}

// For "T.DBF" this is "T.DBF.JNL.TMP", the intent file; the next line gives "T.DBF.JNL.NEW", where
// Commit writes the journal before renaming it.
std::string IntentPath(const std::string& tablePath) { return DBFTempPath(DBFJournalPath(tablePath)); }
std::string JournalNewPath(const std::string& tablePath) { return DBFJournalPath(tablePath) + ".NEW"; }

// Carries out the steps of a journal; each step may have been done already.
void RunSteps(const std::string& folder, const std::vector<TJournalStep>& steps) {
    for (const TJournalStep& s : steps) {
        const std::string to = InFolder(folder, s.To);
        // DBFRemoveFile ignores a missing file and a rename is skipped when its source is gone, so
        // a step already done before a crash is passed over on replay.
        if (s.From.empty()) {
            DBFRemoveFile(to);
            continue;
        }
        const std::string from = InFolder(folder, s.From);
        if (DBFFileExists(from)) DBFRenameFile(from, to);
    }
    // Syncing the folder makes the renames and removals durable before the caller deletes the
    // journal.
    DBFSyncFolder(folder);
}

}  // namespace

std::string DBFTempPath(const std::string& path) { return path + ".TMP"; }

std::string DBFJournalPath(const std::string& tablePath) { return tablePath + ".JNL"; }

bool DBFFileExists(const std::string& path) {
    struct stat st;
    // lstat, so a symbolic link counts as existing even when its target is missing.
    return ::lstat(path.c_str(), &st) == 0;
}

void DBFSyncFile(const std::string& path) {
    TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) throw std::runtime_error("Cannot open file " + path + ": " + std::strerror(errno));
    SyncFd(fd.get(), path);
}

void DBFSyncFolder(const std::string& folder) {
    TFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) throw std::runtime_error("Cannot open folder " + folder + ": " + std::strerror(errno));
    SyncFd(fd.get(), folder);
}

void DBFRenameFile(const std::string& from, const std::string& to) {
    DBFFileFaultPoint(TDBFFileOp::Rename, to);
    if (::rename(from.c_str(), to.c_str()) != 0)
        throw std::runtime_error("Cannot rename file, error \"" + std::string(std::strerror(errno)) + "\" (" + from +
                                 " to " + to + ")");
}

void DBFRemoveFile(const std::string& path) {
    // A missing file returns before the fault point; ENOENT from unlink, when the file vanished
    // after the check, is also ignored.
    if (!DBFFileExists(path)) return;
    DBFFileFaultPoint(TDBFFileOp::Remove, path);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw std::runtime_error("Cannot delete file, error \"" + std::string(std::strerror(errno)) + "\" (" + path +
                                 ")");
}

void DBFCopyFile(const std::string& from, const std::string& to, int64_t limit) {
    TDBFStream in(from, TDBFOpenMode::ReadOnly);
    in.SetReadAhead(0);
    TDBFStream out(to, TDBFOpenMode::CreateExclusive);
    // A negative limit copies the whole file; otherwise the smaller of limit and size, so limit
    // 100 on a 40-byte file copies 40.
    const int64_t size = limit < 0 ? in.Size() : std::min<int64_t>(limit, in.Size());
    std::vector<char> buf(size_t(1) << 20);
    for (int64_t pos = 0; pos < size;) {
        const size_t want = size_t(std::min<int64_t>(int64_t(buf.size()), size - pos));
        const size_t got = in.ReadAt(pos, buf.data(), want);
        if (got != want) throw std::runtime_error("Cannot read file " + from + ": it ended early");
        out.WriteAt(pos, buf.data(), got);
        pos += int64_t(got);
    }
}

void DBFFinishPendingSwap(const std::string& tablePath) {
    const std::string journal = DBFJournalPath(tablePath);
    const std::string intent = IntentPath(tablePath);
    const std::string journalNew = JournalNewPath(tablePath);
    if (!DBFFileExists(journal) && !DBFFileExists(intent) && !DBFFileExists(journalNew)) return;
    const std::string folder = FolderOf(tablePath);
    // The lock is held until return, so a swap still running in another program is waited for.
    const TFd lock = LockFolder(folder, tablePath);
    std::vector<TJournalStep> steps;
    std::vector<std::string> temps;
    if (DBFFileExists(journal)) {
        // A journal exists only once whole, so an unreadable one raises before any file is renamed
        // or removed.
        if (!ReadJournal(journal, steps, temps))
            throw std::runtime_error("The journal " + journal + " of an interrupted restructuring of " + tablePath +
                                     " cannot be read; the table's files are left as they are");
        RunSteps(folder, steps);
    } else if (DBFFileExists(intent)) {
        // The operation never recorded its journal: the original files are
        // whole, and what it wrote are temporary files.
        std::vector<TJournalStep> none;
        // The return value is ignored, so temporary files listed before a cut-off line are still
        // removed.
        ReadJournal(intent, none, temps);
    }
    // Cleanup ends with the journal, so a crash during it leaves the journal and the next open
    // replays the already-done steps harmlessly.
    for (const std::string& t : temps) DBFRemoveFile(InFolder(folder, t));
    DBFRemoveFile(journalNew);
    DBFRemoveFile(intent);
    DBFRemoveFile(journal);
    DBFSyncFolder(folder);
}

// FLock is declared after FFolder, so FFolder is set when the lock is taken; a lock that cannot be
// had makes the constructor raise.
TDBFFileSwap::TDBFFileSwap(const std::string& tablePath)
    : FTablePath(tablePath), FFolder(FolderOf(tablePath)), FLock(LockFolder(FFolder, tablePath)) {}

TDBFFileSwap::~TDBFFileSwap() {
    // Once the journal is written the new files must stay, for the next open to put them in place.
    if (FCommitted || FJournalWritten) return;
    try {
        Discard();
    } catch (...) {
        // the next open removes what is left
    }
}

void TDBFFileSwap::AddTemp(const std::string& temp) {
    // All files of a swap share the table's folder, since renames and the journal's base names
    // work within one folder.
    if (FolderOf(temp) != FFolder) throw std::logic_error("Files of one swap must share the table's folder");
    if (std::find(FTemps.begin(), FTemps.end(), temp) != FTemps.end()) return;
    FTemps.push_back(temp);
    // The list of temporary files is recorded before the file is made, so
    // that an open after a crash can remove it.
    std::string text = std::string(kJournalMagic) + "\n";
    // The whole list is rewritten each time (O_TRUNC), so the intent file names every temporary
    // file added so far.
    for (const std::string& t : FTemps) text += "T \t" + BaseOf(t) + "\n";
    text += "END\n";
    const std::string intent = IntentPath(FTablePath);
    TFd fd(::open(intent.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd) throw std::runtime_error("Cannot create file " + intent + ": " + std::strerror(errno));
    WriteAllFd(fd.get(), text, intent);
    // Listed first, then any old file of that name is removed, so the caller starts from a fresh
    // name.
    DBFRemoveFile(temp);
}

void TDBFFileSwap::Replace(const std::string& temp, const std::string& target) {
    if (FolderOf(temp) != FFolder || FolderOf(target) != FFolder)
        throw std::logic_error("Files of one swap must share the table's folder");
    if (std::find(FTemps.begin(), FTemps.end(), temp) == FTemps.end())
        throw std::logic_error("A file that replaces another must be a temporary file of the swap");
    FSteps.push_back({temp, target});
}

void TDBFFileSwap::Remove(const std::string& target) {
    if (FolderOf(target) != FFolder) throw std::logic_error("Files of one swap must share the table's folder");
    FSteps.push_back({"", target});
}

void TDBFFileSwap::DiscardAfterFailure() noexcept {
    if (FCommitted) return;
    try {
        Discard();
    } catch (...) {
        // the next open removes what is left
    }
}

void TDBFFileSwap::Discard() {
    // Once the journal is recorded the new files win; nothing is discarded.
    if (FJournalWritten) return;
    for (const std::string& t : FTemps) DBFRemoveFile(t);
    FTemps.clear();
    DBFRemoveFile(JournalNewPath(FTablePath));
    // The intent file goes last: if removal stops midway, it still names the temporary files left
    // over.
    DBFRemoveFile(IntentPath(FTablePath));
}

void TDBFFileSwap::Commit() {
    // Each new file's contents reach the disk before any journal names it, so a replayed journal
    // never moves in partial data.
    for (const TStep& s : FSteps)
        if (!s.From.empty()) DBFSyncFile(s.From);
    DBFSyncFolder(FFolder);
    std::string text = std::string(kJournalMagic) + "\n";
    for (const TStep& s : FSteps)
        text += (s.From.empty() ? "D \t" : "R " + BaseOf(s.From) + "\t") + BaseOf(s.To) + "\n";
    for (const std::string& t : FTemps) text += "T \t" + BaseOf(t) + "\n";
    text += "END\n";
    const std::string journal = DBFJournalPath(FTablePath);
    const std::string journalNew = JournalNewPath(FTablePath);
    {
        TFd fd(::open(journalNew.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!fd) throw std::runtime_error("Cannot create file " + journalNew + ": " + std::strerror(errno));
        WriteAllFd(fd.get(), text, journalNew);
        SyncFd(fd.get(), journalNew);
    }
    // The rename makes the journal appear whole or not at all.
    DBFRenameFile(journalNew, journal);
    // From here on the new files win: a failure leaves the journal for the
    // next open of the table.
    FJournalWritten = true;
    DBFSyncFolder(FFolder);
    std::vector<TJournalStep> steps;
    // RunSteps takes base names relative to the folder, as a journal read back on open does.
    for (const TStep& s : FSteps) steps.push_back({s.From.empty() ? std::string() : BaseOf(s.From), BaseOf(s.To)});
    try {
        RunSteps(FFolder, steps);
        for (const std::string& t : FTemps) DBFRemoveFile(t);
        DBFRemoveFile(IntentPath(FTablePath));
        DBFRemoveFile(journal);
        DBFSyncFolder(FFolder);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string(e.what()) + "; the new files of " + FTablePath +
                                 " are complete and the next open of the table puts them in place");
    }
    FCommitted = true;
}
