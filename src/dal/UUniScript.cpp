/*
 * Runs the split script's statements in order, through the caller's DataSet or a local query when
 * none is set.
 */
#include "dal/UUniScript.h"

#include <stdexcept>

void TUniScript::Execute() {
    TUniQuery own(Connection);
    for (const TScriptStatement& st : SplitScript(SQL)) {
        TUniQuery& q = DataSet ? *DataSet : own;
        q.Connection = Connection;
        try {
            q.SetSQL(st.Text);
            q.Execute();
        } catch (const std::exception& e) {
            // No handler means eaFail; eaContinue skips AfterExecute for the failed statement.
            const TErrorAction action = OnError ? OnError(e.what(), st) : TErrorAction::eaFail;
            if (action == TErrorAction::eaContinue) continue;
            if (action == TErrorAction::eaAbort) return;
            throw;
        }
        if (AfterExecute) AfterExecute(st, q.RowsAffected());
    }
}
