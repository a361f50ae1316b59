// The product's session object factory: fills the class tables.
#pragma once

#include "session/UConvertSessionObjectFactory.h"

class TDEViDISessionObjectFactory : public TConvertSessionObjectFactory {
public:
    BM_CLASS_NAME(TDEViDISessionObjectFactory)
};
