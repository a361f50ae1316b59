#include "app/UDBConvertCmdLineProcessor.h"

#include "app/ULogger.h"

bool TDBConvertCmdLineProcessor::ProcessParams() {
    SessionFile = ParamValue("session");
    WorkspaceFile = ParamValue("workspace");
    // Logon and the session, workspace and SQL-file actions arrive with the
    // logon and conversion layers; until then a run says so in its log.
    Logger.Error("Command-line actions are not available in this build.");
    return false;
}
