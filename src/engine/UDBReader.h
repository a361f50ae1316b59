// Base of the readers over a data access connection (not owned).
#pragma once

#include "app/UObject.h"

class TUniConnection;

class TDBReader : public TObject {
public:
    BM_CLASS_NAME(TDBReader)
    TUniConnection* Connection = nullptr;
    int FetchSize = 50;
    virtual void SetConnection(TUniConnection* connection) { Connection = connection; }
};
