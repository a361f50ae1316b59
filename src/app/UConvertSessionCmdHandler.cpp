#include "app/UConvertSessionCmdHandler.h"

#include "engine/UConvertSessionExecutor.h"
#include "engine/ULogConvertOutputer.h"
#include "engine/UTerminalProgress.h"
#include "session/UConvertSessionObjectFactory.h"

#include "engine/UGridDataConverter.h"
#include "oracle/UOraTransport.h"

#include <atomic>
#include <csignal>
#include <memory>
#include <stdexcept>

namespace {

template <class T>
std::unique_ptr<T> Cast(std::unique_ptr<TObject> obj, const char* expected) {
    auto* typed = dynamic_cast<T*>(obj.get());
    if (!typed) throw std::runtime_error(std::string("Session object factory did not make a ") + expected);
    obj.release();
    return std::unique_ptr<T>(typed);
}

std::atomic<bool> stopSignalled{false};

void OnStopSignal(int) { stopSignalled = true; }

// While a session runs, SIGINT and SIGTERM ask it to stop after the current
// row (rows written so far are committed); a second signal ends the process.
// A wait for the database server that is under way ends at once: the
// connection is dropped (its uncommitted rows are lost, as with any broken
// connection) and the item reports the rows committed until then.
class TStopSignals {
public:
    TStopSignals() {
        stopSignalled = false;
        struct sigaction sa {};
        sa.sa_handler = OnStopSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        sigaction(SIGINT, &sa, &FOldInt);
        sigaction(SIGTERM, &sa, &FOldTerm);
        ora::SetTransportStopFlag(&stopSignalled);
    }
    ~TStopSignals() {
        ora::SetTransportStopFlag(nullptr);
        sigaction(SIGINT, &FOldInt, nullptr);
        sigaction(SIGTERM, &FOldTerm, nullptr);
    }

private:
    struct sigaction FOldInt {
    }, FOldTerm{};
};

}  // namespace

bool TConvertSessionCmdHandler::Run(const std::string& sessionFile, const std::string& logFile) {
    SessionFileUsable = false;
    std::unique_ptr<TConvertSession> session = SessionObjectFactory->NewSessionForFile(sessionFile);
    SessionFileUsable = true;
    session->LoadFromFile(sessionFile);
    auto outputer =
        Cast<TLogConvertOutputer>(SessionObjectFactory->NewLogOutputer(sessionFile, logFile), "TLogConvertOutputer");
    // On a terminal the same log lines are written, with a live progress line.
    if (StandardErrorIsTerminal()) {
        auto terminal = std::make_unique<TTerminalConvertOutputer>();
        terminal->LogFileName = outputer->LogFileName;
        outputer = std::move(terminal);
    }
    auto executor = Cast<TConvertSessionExecutor>(SessionObjectFactory->NewExecutor(), "TConvertSessionExecutor");
    executor->SetSession(session.get());
    executor->SetOutputer(outputer.get());
    executor->SetCommandLineMode(true);
    TStopSignals signals;
    bool stopping = false;
    executor->Converter->ProcessMessages = [&] {
        if (stopSignalled && !stopping) {
            stopping = true;
            executor->Stop();
        }
    };
    const bool ran = executor->Execute();
    return ran && executor->AllSucceeded();
}
