// Root of the application object chain. Exactly one application object
// exists per process; it is reachable through the typed accessors from its
// construction until its destruction. Run chooses the window path or the
// command-line path (any argument at all means the command line).
#pragma once

#include "core/UObject.h"

#include <memory>
#include <string>
#include <vector>

class TFileLogAppender;

// The process's arguments (without the program name) and program file name.
void SetCommandLine(int argc, char** argv);
const std::vector<std::string>& CommandLineArgs();
const std::string& ProgramFileName();

class TApp : public TObject {
public:
    BM_CLASS_NAME(TApp)
    TApp();
    ~TApp() override;
    TApp(const TApp&) = delete;
    TApp& operator=(const TApp&) = delete;

    bool GUIMode = false;
    std::unique_ptr<TFileLogAppender> ErrorLogAppender;
    std::string AppName;
    // The process's exit status; the command-line path sets it from its run.
    int ExitCode = 0;
    // What standard error says about a non-zero ExitCode; empty: a generic text.
    std::string ExitText;

    virtual bool IsCommandLineMode() const;
    virtual void Run();
    virtual bool RunCommandLine() { return false; }
    virtual void RunGUI() = 0;
    virtual std::string GetSystemInfo() const;

    // The handler of exceptions that escape an event of the window system.
    void HandleException(const std::string& message);

    // The file name of the window path's error log ("exception.log" in the
    // folder AppName under the roaming application-data folder).
    std::string ErrorLogFileName() const;

protected:
    // Registers this object as the process's instance; a second one aborts.
    void RegisterInstance();
    void UnregisterInstance();
};

// "conv.exe" gives "conv"; "CONV.EXE" stays as it is (case-sensitive).
std::string AppNameOf(const std::string& programFileName);

// The instance as TApp; raises "TApp not create." when there is none.
TApp& AppInstance();
TApp* AppInstanceOrNull();
bool IsGUIMode();
