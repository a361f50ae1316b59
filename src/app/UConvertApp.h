// The converter layer of the application chain: the singleton rule, the
// session object factory, the session manager and the batch-file creator.
// Construction is two-phase (constructor, then Initialize) so that the
// product's overrides take part in it.
#pragma once

#include "app/UApp.h"

#include "session/UConvertSessionObjectFactory.h"
#include "session/USessionManager.h"
#include "ui/ULogonBatchFileCreator.h"

#include <memory>

class TDBLogonOption;

class TConvertApp : public TApp {
public:
    BM_CLASS_NAME(TConvertApp)
    // Raises the silent abort when an application object already exists.
    TConvertApp();
    ~TConvertApp() override;

    std::unique_ptr<TConvertSessionObjectFactory> SessionObjectFactory;
    std::unique_ptr<TSessionManager> SessionManager;
    std::unique_ptr<TLogonBatchFileCreator> BatchFileCreator;

    // Creates the factory, the database objects, publishes them and creates
    // the batch-file creator and the session manager. A failure shows the
    // error report and ends in the silent abort.
    void Initialize();

    virtual void CreateDBObjects() = 0;
    virtual void FreeDBObjects() = 0;
    virtual void CreateSessionObjectFactory() = 0;
    virtual bool UseStandardDateTimeText() const { return false; }
    virtual TDBLogonOption* GetSourceLogonOption() const = 0;
    virtual TDBLogonOption* GetDestLogonOption() const = 0;
};

// Raises "TConvertApp not create." when there is no such instance.
TConvertApp& ConvertAppInstance();
