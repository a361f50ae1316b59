// Base of the writers over a data access connection (not owned).
#pragma once

#include "app/UObject.h"

class TUniConnection;

class TDBWriter : public TObject {
public:
    BM_CLASS_NAME(TDBWriter)
    TUniConnection* Connection = nullptr;
    virtual void SetConnection(TUniConnection* connection) { Connection = connection; }
};
