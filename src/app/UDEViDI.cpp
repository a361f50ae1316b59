/*
 * Supplies the DEViDI session object factory and starts the GUI. The main window gets a context
 * holding a facade for each side's database set, callbacks for database and system information,
 * the error log file name and the product links.
 */
#include "app/UDEViDI.h"

#include "db/UDBLogon.h"
#include "session/UDEViDISessionObjectFactory.h"
#include "ui/UMainForm.h"

namespace {

TDBFacade FacadeOf(TDBObjectFactory* objects) {
    TDBFacade f;
    // A null set yields a default facade, which is the case for a side that has no database kind.
    if (!objects) return f;
    f.Kind = objects->GetDBKind();
    f.Logon = objects->GetLogon();
    f.Dictionary = objects->GetDictionary();
    f.Executor = objects->GetSqlExecutor();
    return f;
}

}  // namespace

void TDEViDI::CreateSessionObjectFactory() { SessionObjectFactory = std::make_unique<TDEViDISessionObjectFactory>(); }

void TDEViDI::RunGUI() {
    TMainFormContext context;
    context.Source = FacadeOf(SourceDBObjects.get());
    context.Dest = FacadeOf(DestDBObjects);
    context.GetSourceDBInfo = [this] { return GetSourceDBInfo(); };
    context.GetDestDBInfo = [this] { return GetDestDBInfo(); };
    context.GetSystemInfo = [this] { return GetSystemInfo(); };
    context.ErrorLogFileName = ErrorLogFileName();
    context.Links = TProductLinks::Load();
    // The callbacks capture this, so they stay valid only while this application object exists.
    RunMainWindow(std::move(context), [this](const std::string& message) { HandleException(message); });
}
