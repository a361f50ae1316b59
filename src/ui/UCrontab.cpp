/*
 * Runs the crontab program as a child process and turns its outcome into either text or an
 * exception. Run is the only place a process is started; it bounds every wait by the caller's
 * timeout and returns exit code, standard output and trimmed standard error together. Read and
 * Write both go through it with Program and TimeoutMs.
 */
#include "ui/UCrontab.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>

#include <stdexcept>

namespace {

struct TRunResult {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

// Starting and finishing each get the full timeoutMs, so a call can take about twice that, plus
// two seconds after a kill.
TRunResult Run(const std::string& program, const QStringList& args, int timeoutMs) {
    QProcess p;
    p.setProgram(QString::fromStdString(program));
    p.setArguments(args);
    // With standard input at the null device, a command that reads input sees end of file instead
    // of waiting.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    const std::string command = program + " " + args.join(' ').toStdString();
    if (!p.waitForStarted(timeoutMs))
        throw std::runtime_error("The command \"" + command +
                                 "\" could not be started: " + p.errorString().toStdString());
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        throw std::runtime_error("The command \"" + command + "\" did not finish within " +
                                 std::to_string(timeoutMs / 1000) + " seconds.");
    }
    TRunResult r;
    // A crashed process reports -1, so it can never pass the callers' exit-code checks.
    r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = p.readAllStandardOutput().toStdString();
    r.Err = p.readAllStandardError().trimmed().toStdString();
    return r;
}

}  // namespace

std::string TCrontab::Read() const {
    const TRunResult r = Run(Program, {"-l"}, TimeoutMs);
    if (r.ExitCode == 0) return r.Out;
    // rfind with position 0 is a prefix test on the standard error text.
    if (r.ExitCode == 1 && r.Out.empty() && r.Err.rfind("no crontab for ", 0) == 0) return {};
    throw std::runtime_error("The crontab could not be read (" + Program +
                             " -l: " + (r.Err.empty() ? "exit status " + std::to_string(r.ExitCode) : r.Err) + ").");
}

void TCrontab::Write(const std::string& text) const {
    QTemporaryFile file;
    if (!file.open()) throw std::runtime_error("TCrontab.Write Error " + file.errorString().toStdString());
    // The flush makes the bytes reach the file before crontab opens it by name; the temporary file
    // stays on disk until it goes out of scope after Run.
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !file.flush())
        throw std::runtime_error("TCrontab.Write Error " + file.errorString().toStdString());
    const TRunResult r = Run(Program, {file.fileName()}, TimeoutMs);
    if (r.ExitCode != 0)
        throw std::runtime_error("The crontab could not be replaced (" + Program + ": " +
                                 (r.Err.empty() ? "exit status " + std::to_string(r.ExitCode) : r.Err) + ").");
}
