// The database layer of the application chain: the two database kinds taken
// from the product key, one database object set and one convert object set
// per side, and the command-line run. When IsSameDB holds, the destination
// database object set is the source's and is not owned twice.
#pragma once

#include "app/UConvertApp.h"
#include "db/UDBConvertObjectFactory.h"
#include "db/UDBObjectFactory.h"

#include <memory>
#include <string>

class TDBConvertApp : public TConvertApp {
public:
    BM_CLASS_NAME(TDBConvertApp)
    ~TDBConvertApp() override;

    std::string SourceDBKind;
    std::string DestDBKind;
    std::unique_ptr<TDBObjectFactory> SourceDBObjects;
    TDBObjectFactory* DestDBObjects = nullptr;
    std::unique_ptr<TDBConvertObjectFactory> SourceConvertObjects;
    std::unique_ptr<TDBConvertObjectFactory> DestConvertObjects;

    // Short source name + "To" + short destination name.
    virtual std::string ProductKey() const = 0;
    virtual void InitSourceDBKind();
    virtual void InitDestDBKind();
    virtual bool IsSameDB() const { return false; }

    void CreateDBObjects() override;
    void FreeDBObjects() override;
    TDBLogonOption* GetSourceLogonOption() const override;
    TDBLogonOption* GetDestLogonOption() const override;
    bool RunCommandLine() override;
    std::string GetSystemInfo() const override;

    // "DB Type: " + kind + CR LF + "Version: " + server version when the side
    // is connected, otherwise "".
    std::string GetSourceDBInfo() const;
    std::string GetDestDBInfo() const;

private:
    std::unique_ptr<TDBObjectFactory> FOwnedDest;
};

// Raises "TDBConvertApp not create." when there is no such instance.
TDBConvertApp& DBConvertAppInstance();
