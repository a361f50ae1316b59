// The base of sessions: the session file it was last saved to or loaded from,
// its file setting (filter, extension, section) and its recently-used list.
// Saving keeps a ".bak" copy of the previous file and writes the whole session
// into a temporary copy of the file that replaces the file only when every
// key was written, so a failed save leaves the old file untouched.
#pragma once

#include "core/UObject.h"
#include "platform/UIniFile.h"
#include "platform/URegistry.h"

#include <memory>
#include <string>

// The per-convert-type facts of session files.
struct TSessionFileSetting {
    std::string MruKey;       // registry subkey of the recently-used list
    std::string FileFilter;   // open/save dialog filter
    std::string DefaultExt;   // extension without dot
    std::string SectionName;  // INI section of the session's keys
};

class TTaskSession : public TObject {
public:
    BM_CLASS_NAME(TTaskSession)

    static constexpr const char* MruRootKey = "Software\\Harnwell\\Brindlemoor\\";
    static constexpr const char* DefaultSectionName = "Convert";

    std::string MruKey;
    std::string FileFilter;
    std::string DefaultExt;
    std::string SectionName;
    std::string FileName;

    // Copies the setting and binds the recently-used list to its key.
    void ApplyFileSetting(const TSessionFileSetting& setting);
    // Null until a file setting with a key was applied.
    TMruList* MruList() const { return FMruList.get(); }

    // Sets FileName, refreshes the ".bak" copy, records the file as recently
    // used, then writes the session (WriteTo).
    virtual void SaveToFile(const std::string& fileName);
    // Sets FileName and records it as recently used.
    virtual void LoadFromFile(const std::string& fileName);
    virtual bool Equals(const TTaskSession& other) const = 0;
    // Writes every options object and nothing else; the file's other keys and
    // sections stay, and the file is replaced in one step.
    virtual void WriteTo(const std::string& fileName) = 0;
    virtual bool IsBlank() const = 0;
    virtual std::unique_ptr<TTaskSession> NewEmptyLike() const = 0;
    virtual std::string Describe() const = 0;

    // True without a FileName; otherwise true when the file's content differs
    // from this session.
    bool HasChanges() const;
    std::string DisplayName() const { return FileName.empty() ? Describe() : FileName; }

protected:
    void AddToMruList(const std::string& fileName);
    // Runs `write` on a temporary copy of fileName (holding its current
    // content), then renames the copy over fileName.
    template <class F>
    void WriteAtomically(const std::string& fileName, F&& write);
    static void CopyFileContent(const std::string& from, const std::string& to);
    // The file a save really replaces: the target of a symbolic link, else
    // the file itself. Raises when an existing file is write-protected.
    static std::string WriteTargetOf(const std::string& fileName);
    static std::string TemporaryNameFor(const std::string& fileName);
    static void SyncFile(const std::string& fileName);
    static void ReplaceFile(const std::string& temporary, const std::string& fileName);
    static void RemoveQuietly(const std::string& fileName);
    [[noreturn]] static void RaiseWriteError(const std::string& fileName, const std::string& temporary,
                                             const std::string& message);

private:
    std::unique_ptr<TMruList> FMruList;
};

template <class F>
void TTaskSession::WriteAtomically(const std::string& fileName, F&& write) {
    std::string target = fileName;
    std::string temporary;
    try {
        target = WriteTargetOf(fileName);
        temporary = TemporaryNameFor(target);
        CopyFileContent(target, temporary);
        {
            TIniDeferredSync deferred;
            write(temporary);
        }
        SyncFile(temporary);
        ReplaceFile(temporary, target);
    } catch (const std::exception& e) {
        if (!temporary.empty()) RemoveQuietly(temporary);
        RaiseWriteError(fileName, temporary, e.what());
    }
}
