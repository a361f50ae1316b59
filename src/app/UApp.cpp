/*
 * Holds the process-wide command line and the pointer to the one registered TApp, and runs the
 * application along one of two paths. SetCommandLine has to run before a TApp is constructed,
 * because the constructor takes AppName from ProgramFileName. Run takes the command-line path when
 * any argument was given and turns its exceptions into an exit code. Otherwise it takes the window
 * path: an error-log appender and error capture are attached for the GUI run and removed again
 * whether RunGUI returns or throws.
 */
#include "app/UApp.h"

#include "core/UDebugLog.h"
#include "core/UFileLogAppender.h"
#include "core/ULogger.h"
#include "platform/UFolders.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>
#include <stdexcept>
#include <sys/utsname.h>

namespace {
std::vector<std::string> args;
std::string programFile = "brindlemoor";
TApp* instance = nullptr;
}  // namespace

void SetCommandLine(int argc, char** argv) {
    args.clear();
    // Without argv[0] the program file name keeps its default, so AppName still gets a value.
    if (argc > 0 && argv[0]) programFile = argv[0];
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
}

const std::vector<std::string>& CommandLineArgs() { return args; }
const std::string& ProgramFileName() { return programFile; }

std::string AppNameOf(const std::string& programFileName) {
    std::string name = programFileName;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    // The first ".exe" is removed wherever it stands, so "a.exe.bak" gives "a.bak".
    const size_t exe = name.find(".exe");
    if (exe != std::string::npos) name.erase(exe, 4);
    return name;
}

TApp::TApp() : AppName(AppNameOf(ProgramFileName())) {}

TApp::~TApp() { UnregisterInstance(); }

// Calling this again on the same object is allowed; only a different live instance aborts.
void TApp::RegisterInstance() {
    if (instance && instance != this) throw EAbort();
    instance = this;
}

// Only the registered object clears the pointer, so destroying an unregistered TApp leaves the
// instance in place.
void TApp::UnregisterInstance() {
    if (instance == this) instance = nullptr;
}

TApp* AppInstanceOrNull() { return instance; }

TApp& AppInstance() {
    if (!instance) throw std::runtime_error("TApp not create.");
    return *instance;
}

bool IsGUIMode() { return instance && instance->GUIMode; }

bool TApp::IsCommandLineMode() const { return !CommandLineArgs().empty(); }

std::string TApp::ErrorLogFileName() const { return AppDataFolder(AppName) + "exception.log"; }

void TApp::Run() {
    TLog::Global().Debug("Start " + AppName);
    if (IsCommandLineMode()) {
        // Any exception here ends the run with exit code 1, unless RunCommandLine already set a
        // non-zero code, which is kept.
        try {
            RunCommandLine();
        } catch (const EAbort&) {
            if (ExitCode == 0) ExitCode = 1;
        } catch (const std::exception& e) {
            TLog::Global().Debug(e.what());
            if (ExitCode == 0) ExitCode = 1;
        }
        return;
    }
    GUIMode = true;
    ErrorLogAppender = std::make_unique<TFileLogAppender>(ErrorLogFileName(), llError);
    TLog::Global().AddAppender(ErrorLogAppender.get());
    AttachErrorCapture();
    // The same teardown runs on both exits, so a throwing RunGUI does not leave the appender
    // registered with the global log after its object is freed.
    try {
        RunGUI();
    } catch (...) {
        TLog::Global().RemoveAppender(ErrorLogAppender.get());
        DetachErrorCapture();
        ErrorLogAppender.reset();
        GUIMode = false;
        throw;
    }
    TLog::Global().RemoveAppender(ErrorLogAppender.get());
    DetachErrorCapture();
    ErrorLogAppender.reset();
    GUIMode = false;
}

void TApp::HandleException(const std::string& message) {
    try {
        TLog::Global().Error(message);
    } catch (...) {
        // The error log itself failed; the report below still reaches the user.
    }
    if (GUIMode) ShowErrorReport(message);
    ClearCapturedErrors();
}

std::string TApp::GetSystemInfo() const {
    std::string os = "Linux";
    struct utsname u {};
    // If uname fails the text is just "Linux".
    if (uname(&u) == 0) os = std::string(u.sysname) + " " + u.release + " " + u.version + " " + u.machine;

    std::string language, decimal = ".";
    if (locale_t loc = newlocale(LC_ALL_MASK, "", nullptr)) {
        const char* name = nl_langinfo_l(_NL_IDENTIFICATION_LANGUAGE, loc);
        const char* territory = nl_langinfo_l(_NL_IDENTIFICATION_TERRITORY, loc);
        language = name ? name : "";
        if (territory && *territory) language += std::string(" (") + territory + ")";
        if (const char* radix = nl_langinfo_l(RADIXCHAR, loc)) decimal = radix;
        freelocale(loc);
    }
    // An empty or "C" locale language is reported as English.
    if (language.empty() || language == "C") language = "English";
    if (language.size() > 255) language.resize(255);
    return os + "\r\nSystem Language: " + language + "\r\nSystem Decimal Separator: " + decimal;
}
