// Base of the statement executors that run DDL scripts on one side.
#pragma once

#include "core/UObject.h"

#include <string>

class TSqlExecutor : public TObject {
public:
    BM_CLASS_NAME(TSqlExecutor)
    // True on success; the first failing statement raises its message.
    virtual bool Execute(const std::string& script) = 0;
};
