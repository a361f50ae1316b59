// Base of the catalogue readers; one class per database kind, bound to the
// connection of its side (not owned).
#pragma once

#include "app/UObject.h"

class TUniConnection;

class TDBDictionary : public TObject {
public:
    BM_CLASS_NAME(TDBDictionary)
    TUniConnection* Connection = nullptr;
    virtual void SetConnection(TUniConnection* connection) { Connection = connection; }
};
