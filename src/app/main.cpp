// Program entry: register the classes, ask the product class for its
// instance, run it, end.
#include "core/UAppSettings.h"
#include "app/UBrindlemoor.h"
#include "core/UDBImportSettings.h"
#include "core/UDebugLog.h"

#include <clocale>
#include <cstring>
#include <iostream>

#ifndef BM_VERSION
// The version printed by --version when the build supplies none.
#define BM_VERSION "0.0.0"
#endif

namespace {
// The --help text. It also documents the exit statuses 0 to 3 that ExitStatusText words for
// standard error.
const char* const Usage = "Usage: brindlemoor                      open the window\n"
                          "       brindlemoor name=value ...       run one action unattended\n"
                          "\n"
                          "Actions (one per run):\n"
                          "  session=FILE        run a saved session (.uld .ulq .uls .ula)\n"
                          "  workspace=FILE      run every session file listed in FILE, one per line\n"
                          "  source_sql=FILE     run an SQL file on the source (DBF) database\n"
                          "  dest_sql=FILE       run an SQL file on the target (Oracle) database\n"
                          "  sql=FILE            run an SQL file on the source, else on the target\n"
                          "Other parameters:\n"
                          "  logfile=FILE        where the run writes its log (nothing is written without it)\n"
                          "  dbf_database, dbf_username, dbf_password, dbf_format, dbf_unicode\n"
                          "  oracle_database, oracle_username, oracle_password, oracle_mode, oracle_unicode\n"
                          "                      logon settings; without them the session file's\n"
                          "                      \"SourceDB\" and \"TargetDB\" sections are used\n"
                          "  --help, --version   print this text or the version\n"
                          "\n"
                          "Exit status: 0 when every action succeeded; 1 when a conversion or SQL file\n"
                          "failed or converted only part of its rows; 2 when the arguments ask for no\n"
                          "action, name a session, workspace or SQL file that cannot be used, or name\n"
                          "a log file that cannot be written (then nothing is run); 3 when logging on\n"
                          "to a database failed (then nothing is run).\n";

// The fallback message for a failing exit status, used only when the application left ExitText
// empty. Statuses other than 1, 2 and 3 get the general text.
const char* ExitStatusText(int status) {
    switch (status) {
        case 1: return "the run failed or converted only part of the rows; see the log file";
        case 2: return "an action could not be started: check the arguments (see --help) and the log file";
        case 3: return "logon failed, nothing was run; see the log file";
        default: return "the run failed";
    }
}
}

int main(int argc, char** argv) {
    // Help and version are recognised only as the sole argument; "--help x" falls through to a
    // normal run.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << Usage;
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "brindlemoor " << BM_VERSION << "\n";
        return 0;
    }
    // Month names, designators and the decimal separator come from the
    // user's locale.
    std::setlocale(LC_ALL, "");
    // The command line is stored before anything is loaded or registered, so later steps can read
    // the name=value parameters.
    SetCommandLine(argc, argv);
    // Started before settings and class registration, so anything those steps log is already kept
    // in the debug log.
    InitDebugLog();
    TAppSettings::Instance().Load();
    TDBImportSettings::Instance().Load();
    // Registration precedes the first Instance() call, so any class the application creates by
    // qualified name is found.
    InitProductClasses();
    int status = 0;
    std::string text;
    try {
        TBrindlemoor& app = TBrindlemoor::Instance();
        app.Run();
        // ExitCode and ExitText are copied out before the instance is freed below.
        status = app.ExitCode;
        text = app.ExitText;
    } catch (const EAbort&) {
        // A silent abort counts as a failed run with no text of its own, so the status 1 fallback
        // text is printed.
        status = 1;
    }
    TBrindlemoor::FreeInstance();
    // A successful run prints nothing. Otherwise the application's own text is preferred over the
    // generic one.
    if (status != 0) std::cerr << "brindlemoor: " << (text.empty() ? ExitStatusText(status) : text) << "\n";
    return status;
}
