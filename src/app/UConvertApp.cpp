/*
 * The converter layer of the application: it admits only one application object and, in
 * Initialize, builds the session object factory, the database objects, the batch-file creator and
 * the session manager, publishing the factory globally. The destructor clears the global factory
 * only when it still points at this object's own factory.
 */
#include "app/UConvertApp.h"

#include "core/UConvertGlobalStore.h"
#include "core/UDebugLog.h"
#include "session/UConvertSessionObjectFactory.h"
#include "session/USessionManager.h"
#include "ui/ULogonBatchFileCreator.h"

#include <stdexcept>

TConvertApp::TConvertApp() {
    // Throws before RegisterInstance, so a second object never replaces the registered one.
    if (AppInstanceOrNull()) throw EAbort();
    RegisterInstance();
}

TConvertApp::~TConvertApp() {
    if (GlobalSessionObjectFactory() == SessionObjectFactory.get()) SetGlobalSessionObjectFactory(nullptr);
    SessionObjectFactory.reset();
    SessionManager.reset();
    BatchFileCreator.reset();
}

void TConvertApp::Initialize() {
    try {
        CreateSessionObjectFactory();
        CreateDBObjects();
        SetGlobalSessionObjectFactory(SessionObjectFactory.get());
        SetGlobalUseStandardDateTimeText(UseStandardDateTimeText());
        BatchFileCreator = std::make_unique<TLogonBatchFileCreator>(GetSourceLogonOption(), GetDestLogonOption());
        SessionManager = std::make_unique<TSessionManager>();
        SessionManager->SetBatchFileCreator(BatchFileCreator.get());
    } catch (const EAbort&) {
        // An abort passes through unchanged; any other exception is reported first and then
        // becomes the silent abort.
        throw;
    } catch (const std::exception& e) {
        ShowErrorReport(e.what());
        throw EAbort();
    }
}

TConvertApp& ConvertAppInstance() {
    auto* app = dynamic_cast<TConvertApp*>(AppInstanceOrNull());
    if (!app) throw std::runtime_error("TConvertApp not create.");
    return *app;
}
