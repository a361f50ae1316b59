// Decides whether a session about to be discarded needs saving, words the
// question and the save dialog's title, and saves through the dialog. The
// window side plugs in the question box, the save dialog and the batch-file
// creator; without them nothing is asked and nothing is saved.
#pragma once

#include "core/UObject.h"
#include "session/UTaskSession.h"

#include <functional>
#include <string>

class TSessionManager : public TObject {
public:
    BM_CLASS_NAME(TSessionManager)

    struct TSaveDialogRequest {
        std::string Title;
        std::string FileName;
        std::string FileFilter;
        std::string DefaultExt;
    };
    struct TSaveDialogAnswer {
        bool Confirmed = false;
        std::string FileName;
        bool MakeBatchFile = false;
    };

    void SetBatchFileCreator(TObject* creator) { BatchFileCreator = creator; }
    TObject* BatchFileCreator = nullptr;

    std::function<bool(const std::string& question)> AskYesNo;
    std::function<TSaveDialogAnswer(const TSaveDialogRequest& request)> ShowSaveDialog;
    // Makes the batch file for a saved session file.
    std::function<void(const std::string& sessionFileName)> MakeBatchFile;

    // Not blank and changed since it was last saved or loaded.
    static bool IsChanged(const TTaskSession& session);
    // "Save changed session now?" + CR LF + display name.
    static std::string SaveQuestion(const TTaskSession& session);
    // "Save Session (" + display name with each CR LF as two blanks + ")".
    static std::string SaveDialogTitle(const TTaskSession& session);

    // Before a session is discarded: asks when it changed, and saves through
    // the dialog on Yes. True when the session was saved.
    bool PromptSave(TTaskSession& session);
    // Shows the save dialog and saves on confirmation; makes the batch file
    // when the dialog asked for one and the session file exists afterwards.
    bool SaveWithDialog(TTaskSession& session);
};
