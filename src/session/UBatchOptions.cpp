/*
 * Checks and writes batch-run settings. Validate reports the first missing name, and ScriptText
 * builds a shell line of quoted absolute names. WriteBatchFile writes that line to a temporary
 * file beside the target, then renames it over the target. The logon variant validates and saves
 * both logon options into the session file, and MaskPasswords and MaskedParamsText produce
 * parameter text with passwords replaced by asterisks.
 */
#include "session/UBatchOptions.h"

#include "db/UDBLogonOption.h"
#include "platform/UFolders.h"
#include "platform/UShellText.h"
#include "platform/UText.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Absolute(const std::string& fileName) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(fileName, ec);
    // On failure the name is kept as given.
    return ec ? fileName : p.lexically_normal().string();
}

[[noreturn]] void RaiseFileError(const std::string& fileName, int error) {
    throw std::runtime_error("Can not write batch file \"" + fileName + "\": " + std::strerror(error));
}

}  // namespace

bool TBatchOptions::Validate() {
    ErrorText.clear();
    if (TrimText(SessionFile).empty()) ErrorText = "Please enter sessoin file name.";
    else if (TrimText(LogFile).empty()) ErrorText = "Please enter log file name.";
    else if (TrimText(BatchFile).empty()) ErrorText = "Please enter batch file name.";
    else if (!FileExists(SessionFile)) ErrorText = "The session file \"" + SessionFile + "\" does not exist.";
    return ErrorText.empty();
}

std::string TBatchOptions::ScriptText(const std::string& program) const {
    // For program /usr/bin/bm and session file "a b.ses" in /work, this gives: exec '/usr/bin/bm'
    // 'session=/work/a b.ses' 'logfile=...'.
    return "#!/bin/sh\nexec " + ShellQuote(program) + " " + ShellQuote(Keyword + "=" + Absolute(SessionFile)) + " " +
           ShellQuote("logfile=" + Absolute(LogFile)) + "\n";
}

void TBatchOptions::WriteBatchFile(const std::string& program) const {
    const std::string text = ScriptText(program);
    const std::string target = Absolute(BatchFile);
    // The process id keeps this temporary name apart from another process's, and sharing the
    // target's folder lets rename replace the target in one step.
    const std::string temporary = target + ".tmp" + std::to_string(getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0777);
    if (fd < 0) RaiseFileError(target, errno);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // Interrupted writes are retried, and partial writes continue from the byte reached; a
        // zero-byte write counts as failure.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int e = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            RaiseFileError(target, e);
        }
        done += static_cast<size_t>(n);
    }
    // Executable for whoever may read it (the umask decides who that is).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // Reading the umask requires setting it, hence the restore. With umask 022 the mode is 0755,
    // and others' write bit is always cleared. fsync before rename puts the text on disk before it
    // replaces the old script.
    if (::fchmod(fd, 0777 & ~mask & ~0002) != 0 || ::fsync(fd) != 0 || ::close(fd) != 0 ||
        ::rename(temporary.c_str(), target.c_str()) != 0) {
        const int e = errno;
        ::unlink(temporary.c_str());
        RaiseFileError(target, e);
    }
}

std::string TBatchOptions::DeriveFileName(const std::string& sessionFile, const std::string& ext) {
    const size_t slash = sessionFile.find_last_of('/');
    const size_t dot = sessionFile.find_last_of('.');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // "/d/b.ses" gives "/d/b.log", while "/d/.cfg" and "/d.x/b" have no extension and get ".log"
    // appended.
    if (dot == std::string::npos || dot < nameStart || dot == nameStart) return sessionFile + ext;
    return sessionFile.substr(0, dot) + ext;
}

bool TLogonBatchOptions::Validate() {
    ErrorText.clear();
    // Absent options are skipped; the text of the first option that fails becomes ErrorText.
    for (TDBLogonOption* o : {SourceLogonOption, DestLogonOption})
        if (o && !o->Validate()) {
            ErrorText = o->ErrorText;
            return false;
        }
    return TBatchOptions::Validate();
}

void TLogonBatchOptions::SaveLogonOptions() const {
    const std::string file = Absolute(SessionFile);
    if (SourceLogonOption) SourceLogonOption->SaveToIniFile(file, "SourceDB");
    if (DestLogonOption) DestLogonOption->SaveToIniFile(file, "TargetDB");
    ::chmod(file.c_str(), S_IRUSR | S_IWUSR);
}

std::string MaskPasswords(const std::string& paramsText) {
    std::string text = paramsText;
    const std::string key = "password=\"";
    size_t from = 0;
    for (;;) {
        // Searches a lowered copy, so Password=" matches in any letter case. from starts just past
        // the previous mask, so the same value isn't found again.
        const size_t at = LowerText(text).find(key, from);
        if (at == std::string::npos) break;
        const size_t valueStart = at + key.size();
        const size_t close = text.find('"', valueStart);
        // An unterminated value is replaced up to the end of the text and given a closing quote.
        if (close == std::string::npos) text.replace(valueStart, std::string::npos, "******\"");
        else text.replace(valueStart, close - valueStart, "******");
        from = valueStart + 6;
    }
    return text;
}

std::string MaskedParamsText(TDBLogonOption& option) {
    // The password itself may hold a double quote; it never reaches the text.
    std::string password = std::move(option.Password);
    option.Password = "******";
    std::string text;
    try {
        text = option.GetParamsText();
    } catch (...) {
        option.Password = std::move(password);
        throw;
    }
    option.Password = std::move(password);
    return MaskPasswords(text);
}
