/*
 * Takes both database kinds from the product key, builds one database object set and one convert
 * object set per side, and publishes them as globals. When IsSameDB holds, the destination pointer
 * aliases the source set; otherwise FOwnedDest owns it. RunCommandLine hands all four sets to a
 * command-line processor and copies its status and message back. The system-info helpers report
 * server versions only for connected sides.
 */
#include "app/UDBConvertApp.h"

#include "app/UDBConvertCmdLineProcessor.h"
#include "core/UDBConvertGlobalStore.h"
#include "db/UDBConvertObjectFactory.h"
#include "core/UDBGlobalStore.h"
#include "db/UDBObjectFactory.h"
#include "core/UConvertGlobalStore.h"
#include "dal/UUniConnection.h"
#include "db/UDBLogon.h"

#include <stdexcept>

namespace {
// Text before the first "To": "DBFToOracle" finds "To" at index 3 and gives "DBF"; a key without
// "To" is returned whole.
std::string ShortSourceName(const std::string& key) {
    const size_t to = key.find("To");
    return to == std::string::npos ? key : key.substr(0, to);
}

// Text after the first "To": "DBFToOracle" gives "Oracle"; without "To" the destination kind is
// empty, so no destination database set is created.
std::string ShortDestName(const std::string& key) {
    const size_t to = key.find("To");
    return to == std::string::npos ? "" : key.substr(to + 2);
}

std::string DBInfo(const std::string& kind, TDBObjectFactory* objects) {
    TUniConnection* c = objects ? objects->GetConnection() : nullptr;
    if (!c || !c->Connected()) return "";
    return "DB Type: " + kind + "\r\nVersion: " + c->ServerVersion();
}
}  // namespace

TDBConvertApp::~TDBConvertApp() { FreeDBObjects(); }

void TDBConvertApp::InitSourceDBKind() { SourceDBKind = ShortSourceName(ProductKey()); }
void TDBConvertApp::InitDestDBKind() { DestDBKind = ShortDestName(ProductKey()); }

void TDBConvertApp::CreateDBObjects() {
    InitSourceDBKind();
    InitDestDBKind();
    // An empty kind leaves that side null. Both convert factories are still created, but each gets
    // a connection only where a database set exists.
    if (!SourceDBKind.empty()) SourceDBObjects = std::make_unique<TDBObjectFactory>(SourceDBKind);
    if (IsSameDB()) {
        // Both sides then share the source set, its logon and its connection; DestDBObjects does
        // not own it.
        DestDBObjects = SourceDBObjects.get();
    } else if (!DestDBKind.empty()) {
        FOwnedDest = std::make_unique<TDBObjectFactory>(DestDBKind);
        DestDBObjects = FOwnedDest.get();
    }
    SourceConvertObjects = std::make_unique<TDBConvertObjectFactory>();
    DestConvertObjects = std::make_unique<TDBConvertObjectFactory>();
    if (SourceDBObjects) SourceConvertObjects->SetConnection(SourceDBObjects->GetConnection());
    if (DestDBObjects) DestConvertObjects->SetConnection(DestDBObjects->GetConnection());
    SetGlobalDBObjects(SourceDBObjects.get(), DestDBObjects);
    SetGlobalConvertObjects(SourceConvertObjects.get(), DestConvertObjects.get());
}

void TDBConvertApp::FreeDBObjects() {
    // The globals are cleared only when they still point at this object's sets, and they are
    // cleared before the sets are freed so they never point at freed objects.
    if (GlobalSourceDBObjects() == SourceDBObjects.get()) SetGlobalDBObjects(nullptr, nullptr);
    if (GlobalSourceConvertObjects() == SourceConvertObjects.get()) SetGlobalConvertObjects(nullptr, nullptr);
    SourceDBObjects.reset();
    FOwnedDest.reset();
    // FOwnedDest is empty in the shared case, so resetting it never frees the source set twice;
    // the alias is simply nulled.
    DestDBObjects = nullptr;
    SourceConvertObjects.reset();
    DestConvertObjects.reset();
}

TDBLogonOption* TDBConvertApp::GetSourceLogonOption() const {
    return SourceDBObjects ? SourceDBObjects->GetLogon()->LogonOption.get() : nullptr;
}

TDBLogonOption* TDBConvertApp::GetDestLogonOption() const {
    return DestDBObjects ? DestDBObjects->GetLogon()->LogonOption.get() : nullptr;
}

bool TDBConvertApp::RunCommandLine() {
    TDBConvertCmdLineProcessor processor;
    processor.SessionObjectFactory = SessionObjectFactory.get();
    processor.SourceDBObjects = SourceDBObjects.get();
    processor.DestDBObjects = DestDBObjects;
    processor.SourceConvertObjects = SourceConvertObjects.get();
    processor.DestConvertObjects = DestConvertObjects.get();
    const bool done = processor.Execute(CommandLineArgs());
    ExitCode = processor.ExitStatus;
    ExitText = processor.ExitMessage();
    return done;
}

std::string TDBConvertApp::GetSystemInfo() const {
    std::string info = TConvertApp::GetSystemInfo();
    // The cast gives both pairs the same element type, so the braced list deduces a single
    // std::pair type.
    for (auto [label, objects] :
         {std::pair{"Source DB Version: ", static_cast<TDBObjectFactory*>(SourceDBObjects.get())},
          std::pair{"Dest DB Version: ", DestDBObjects}}) {
        TUniConnection* c = objects ? objects->GetConnection() : nullptr;
        // Each line starts with CR LF and is added only for a side that is connected.
        if (c && c->Connected()) info += std::string("\r\n") + label + c->ServerVersion();
    }
    return info;
}

std::string TDBConvertApp::GetSourceDBInfo() const { return DBInfo(SourceDBKind, SourceDBObjects.get()); }
std::string TDBConvertApp::GetDestDBInfo() const { return DBInfo(DestDBKind, DestDBObjects); }

TDBConvertApp& DBConvertAppInstance() {
    auto* app = dynamic_cast<TDBConvertApp*>(AppInstanceOrNull());
    if (!app) throw std::runtime_error("TDBConvertApp not create.");
    return *app;
}
