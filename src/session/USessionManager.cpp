/*
 * Implements the save-before-discard flow. PromptSave checks IsChanged, asks through AskYesNo, and
 * only on Yes goes on to SaveWithDialog, which writes the session file and can then make a batch
 * file for it.
 */
#include "session/USessionManager.h"

#include "platform/UFolders.h"

bool TSessionManager::IsChanged(const TTaskSession& session) { return !session.IsBlank() && session.HasChanges(); }

std::string TSessionManager::SaveQuestion(const TTaskSession& session) {
    return "Save changed session now?\r\n" + session.DisplayName();
}

std::string TSessionManager::SaveDialogTitle(const TTaskSession& session) {
    std::string name = session.DisplayName();
    // The replacement has the same length as CR LF, so stepping pos by 2 moves past it and rescans
    // nothing; "A\r\nB" becomes "A  B", which keeps the title on one line.
    for (size_t pos = 0; (pos = name.find("\r\n", pos)) != std::string::npos; pos += 2) name.replace(pos, 2, "  ");
    return "Save Session (" + name + ")";
}

bool TSessionManager::PromptSave(TTaskSession& session) {
    if (!IsChanged(session)) return false;
    // When no question box is plugged in, this counts as No and nothing is saved.
    if (!AskYesNo || !AskYesNo(SaveQuestion(session))) return false;
    return SaveWithDialog(session);
}

bool TSessionManager::SaveWithDialog(TTaskSession& session) {
    if (!ShowSaveDialog) return false;
    const TSaveDialogAnswer answer =
        ShowSaveDialog({SaveDialogTitle(session), session.FileName, session.FileFilter, session.DefaultExt});
    // A cancelled dialog, or one that returns an empty name, saves nothing and reports false.
    if (!answer.Confirmed || answer.FileName.empty()) return false;
    session.SaveToFile(answer.FileName);
    // The batch file needs three things: the dialog asked for it, a creator is plugged in, and the
    // saved file is really on disk.
    if (answer.MakeBatchFile && MakeBatchFile && FileExists(answer.FileName)) MakeBatchFile(answer.FileName);
    return true;
}
