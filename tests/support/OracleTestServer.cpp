// Child-process control of the Oracle test server: fork/exec of
// /usr/bin/python3 with the server script, reading the "LISTENING host:port"
// line from its stdout, SIGTERM (then SIGKILL) and reaping on stop.
#include "support/OracleTestServer.h"

#include "support/TestSupport.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace bmtest {

namespace {
// The same interpreter path is checked by Available and passed to execv.
const char* const kPython = "/usr/bin/python3";

// mkdtemp overwrites the XXXXXX in place, which is why the string's own buffer is passed.
std::string MakeTempDir() {
    std::string tmpl = (fs::temp_directory_path() / "bmoraserver-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed for the Oracle test server");
    return tmpl;
}

// Reads one line from fd, giving up after the timeout.
std::string ReadLine(int fd, std::chrono::milliseconds timeout) {
    std::string line;
    // The deadline is fixed once, so every poll waits only for the time that is left; reading one
    // byte at a time consumes nothing past the newline.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(left.count()));
        // A poll cut short by a signal is retried, while a timeout, an error or EOF ends the loop
        // and returns a partial line, which the constructor rejects.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char c;
        const ssize_t n = read(fd, &c, 1);
        if (n <= 0) break;
        if (c == '\n') return line;
        line += c;
    }
    return line;
}
}  // namespace

std::string OracleTestServer::ScriptPath() { return SourceDir() + "/tools/oracle-test-server/oraserver.py"; }

// True only if the interpreter, the server script and its cryptography module are all present.
bool OracleTestServer::Available() {
    std::error_code ec;
    if (!fs::exists(kPython, ec) || !fs::exists(ScriptPath(), ec)) return false;
    const std::string cmd = std::string(kPython) + " -c 'import cryptography' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

OracleTestServer::OracleTestServer() : OracleTestServer(Options{}) {}

// Without a dataDir a temp folder is made and owned, so stop removes it.
OracleTestServer::OracleTestServer(const Options& options)
    : FService(options.service),
      FSid(options.sid),
      FDataDir(options.dataDir.empty() ? fs::path(MakeTempDir()) : options.dataDir),
      FOwnsDataDir(options.dataDir.empty()) {
    // Port 0 lets the server choose a free port, which it reports on its LISTENING line.
    std::vector<std::string> args{kPython, ScriptPath(), "--port", "0", "--data", FDataDir.string()};
    for (const auto& u : options.users) {
        args.push_back("--user");
        args.push_back(u);
    }
    if (!FService.empty()) {
        args.push_back("--service");
        args.push_back(FService);
    }
    if (!FSid.empty()) {
        args.push_back("--sid");
        args.push_back(FSid);
    }
    args.insert(args.end(), options.extraArgs.begin(), options.extraArgs.end());

    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed for the Oracle test server");
    FPid = fork();
    if (FPid < 0) {
        close(out[0]);
        close(out[1]);
        throw std::runtime_error("fork failed for the Oracle test server");
    }
    // In the child stdout becomes the pipe; 127 is the exit status if execv fails.
    if (FPid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(kPython, argv.data());
        _exit(127);
    }
    // The parent closes the write end, so a read gets EOF once the child exits.
    close(out[1]);
    const std::string line = ReadLine(out[0], std::chrono::seconds(30));
    close(out[0]);
    const std::string prefix = "LISTENING ";
    const auto colon = line.rfind(':');
    if (line.compare(0, prefix.size(), prefix) != 0 || colon == std::string::npos) {
        // The destructor does not run when a constructor throws, so the child is stopped and
        // reaped here.
        stop();
        throw std::runtime_error("the Oracle test server did not start: '" + line + "'");
    }
    FHost = line.substr(prefix.size(), colon - prefix.size());
    FPort = std::atoi(line.c_str() + colon + 1);
}

OracleTestServer::~OracleTestServer() { stop(); }

std::string OracleTestServer::connectString() const { return FHost + ":" + std::to_string(FPort) + "/" + FService; }

// Sends SIGTERM and polls 100 times at 20 ms, about two seconds, then sends SIGKILL and waits
// without a limit; setting FPid to -1 makes a second call, such as the destructor's, do nothing.
void OracleTestServer::stop() {
    if (FPid > 0) {
        kill(FPid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100; ++i) {
            if (waitpid(FPid, &status, WNOHANG) == FPid) {
                FPid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (FPid > 0) {
            kill(FPid, SIGKILL);
            waitpid(FPid, &status, 0);
            FPid = -1;
        }
    }
    // Removes only a data folder this object made itself; clearing the path keeps a repeated call
    // from removing it again.
    if (!FDataDir.empty() && FOwnsDataDir) {
        std::error_code ec;
        fs::remove_all(FDataDir, ec);
        FDataDir.clear();
    }
}

}  // namespace bmtest
