/*
 * Handles a session's own file: the recent-files (MRU) list, the backup, and helpers for writing a
 * file through a temporary copy that then replaces it. SaveToFile records the name, backs up a
 * non-empty existing file to name + ".bak" by way of WriteAtomically and CopyFileContent, adds the
 * name to the MRU list and then calls WriteTo. HasChanges loads a fresh session of the same kind
 * from FileName and compares it with this one. The helpers resolve symlinks, name temporaries by
 * process id, copy and fsync files, rename while keeping permission bits, and rewrite error texts
 * so that they name the real file.
 */
#include "session/UTaskSession.h"

#include "core/ULogger.h"
#include "platform/UHandle.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

void TTaskSession::ApplyFileSetting(const TSessionFileSetting& setting) {
    MruKey = setting.MruKey;
    FileFilter = setting.FileFilter;
    DefaultExt = setting.DefaultExt;
    SectionName = setting.SectionName;
    // An empty MruKey means no MRU list; otherwise the key is appended to MruRootKey.
    FMruList = MruKey.empty() ? nullptr : std::make_unique<TMruList>(MruRootKey + MruKey);
}

void TTaskSession::AddToMruList(const std::string& fileName) {
    if (FMruList) FMruList->Add(fileName);
}

void TTaskSession::SaveToFile(const std::string& fileName) {
    FileName = fileName;
    struct stat st {};
    // An empty file (one the save dialog created) has nothing to back up.
    if (::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const std::string backup = fileName + ".bak";
        try {
            // A failed backup is only logged, and the save still goes ahead.
            WriteAtomically(backup, [&](const std::string& temporary) { CopyFileContent(fileName, temporary); });
        } catch (const std::exception& e) {
            // The save itself reports whether the folder can be written.
            TLog::Global().Debug("Cannot make backup \"" + backup + "\": " + e.what());
        }
    }
    AddToMruList(fileName);
    WriteTo(fileName);
}

void TTaskSession::LoadFromFile(const std::string& fileName) {
    FileName = fileName;
    AddToMruList(fileName);
}

bool TTaskSession::HasChanges() const {
    // A session that has never been saved or loaded always counts as changed.
    if (FileName.empty()) return true;
    std::unique_ptr<TTaskSession> saved = NewEmptyLike();
    saved->LoadFromFile(FileName);
    // Equals is called on the freshly loaded copy, so the saved file's view decides the
    // comparison.
    return !saved->Equals(*this);
}

std::string TTaskSession::WriteTargetOf(const std::string& fileName) {
    std::error_code ec;
    std::string target = fileName;
    // For a symlink, the file it points to becomes the target, so the rename replaces that file
    // and not the link; if resolving fails, the link name is kept.
    if (std::filesystem::is_symlink(fileName, ec)) {
        const auto resolved = std::filesystem::weakly_canonical(fileName, ec);
        if (!ec) target = resolved.string();
    }
    // A target that exists but cannot be written raises the errno text, while a missing target
    // passes.
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0)
        throw std::runtime_error(std::strerror(errno));
    return target;
}

std::string TTaskSession::TemporaryNameFor(const std::string& fileName) {
    // For example, "a.ini" in process 1234 gives "a.ini.~1234".
    return fileName + ".~" + std::to_string(::getpid());
}

void TTaskSession::CopyFileContent(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        // A missing source gives an empty copy; one that exists but cannot be
        // read must not be replaced by an empty file.
        if (::access(from.c_str(), F_OK) == 0)
            throw std::runtime_error("Cannot read \"" + from + "\": " + std::strerror(errno));
        std::ofstream out(to, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error(std::strerror(errno));
        return;
    }
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error(std::strerror(errno));
    // Inserting an empty stream buffer counts as a failed insertion.
    if (in.peek() != std::ifstream::traits_type::eof()) out << in.rdbuf();
    out.flush();
    // A read error on the source or any failed write or flush raises the error.
    if (in.bad() || !out) throw std::runtime_error("Cannot copy \"" + from + "\"");
}

void TTaskSession::SyncFile(const std::string& fileName) {
    const TFd fd(::open(fileName.c_str(), O_RDONLY));
    if (!fd) throw std::runtime_error(std::strerror(errno));
    const bool ok = ::fsync(fd.get()) == 0;
    // errno is captured right after fsync, so the text reported is the one from fsync.
    const int err = errno;
    if (!ok) throw std::runtime_error(std::strerror(err));
}

void TTaskSession::ReplaceFile(const std::string& temporary, const std::string& fileName) {
    struct stat st {};
    // The temporary takes the permission bits, including setuid, setgid and sticky, of the file it
    // replaces; the chmod result is ignored, and with no existing file the temporary keeps its own
    // mode.
    if (::stat(fileName.c_str(), &st) == 0) ::chmod(temporary.c_str(), st.st_mode & 07777);
    if (std::rename(temporary.c_str(), fileName.c_str()) != 0) throw std::runtime_error(std::strerror(errno));
}

// The remove result is ignored, and a missing file is no error.
void TTaskSession::RemoveQuietly(const std::string& fileName) { std::remove(fileName.c_str()); }

void TTaskSession::RaiseWriteError(const std::string& fileName, const std::string& temporary,
                                   const std::string& message) {
    // Errors of the INI layer name the temporary copy; report the real file.
    std::string text = message;
    if (!temporary.empty())
        for (size_t pos = 0; (pos = text.find(temporary, pos)) != std::string::npos; pos += fileName.size())
            text.replace(pos, temporary.size(), fileName);
    const std::string prefix = "Unable to write to " + fileName;
    // The prefix is added only when the text does not already start with it.
    if (text.rfind(prefix, 0) != 0) text = prefix + ": " + text;
    throw std::runtime_error(text);
}
