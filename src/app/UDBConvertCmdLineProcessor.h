// The command-line run of a database-to-database converter: logs on to both
// sides (from logon arguments or from the session file's "SourceDB" and
// "TargetDB" sections), then runs a workspace, a session or an SQL file.
// Invariant: nothing is run unless every side that exists logged on.
#pragma once

#include "app/UCmdLineProcessor.h"

class TDBObjectFactory;
class TDBConvertObjectFactory;

class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
public:
    BM_CLASS_NAME(TDBConvertCmdLineProcessor)
    TDBObjectFactory* SourceDBObjects = nullptr;
    TDBObjectFactory* DestDBObjects = nullptr;
    TDBConvertObjectFactory* SourceConvertObjects = nullptr;
    TDBConvertObjectFactory* DestConvertObjects = nullptr;
    std::string WorkspaceFile;
    std::string SessionFile;
    std::string SqlFile;
    std::string SqlTarget;

    bool ProcessParams() override;

protected:
    virtual bool Logon();
    virtual void RunWorkspace();
    virtual void RunSession();
    virtual void RunSqlFile();

private:
    bool HasSection(const std::string& section) const;
};

// Reads a script file as text: a byte-order mark selects UTF-8 or UTF-16,
// anything else is read in the system's 8-bit code page.
std::string ReadScriptFile(const std::string& fileName);
