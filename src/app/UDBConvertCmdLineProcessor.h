// The command-line run of a database-to-database converter: logs on to both
// sides, then runs a workspace, a session or an SQL file.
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
};
