// The table-driven maker of every class of a session, page and wizard.
#pragma once

#include "app/UObject.h"

class TConvertSessionObjectFactory : public TObject {
public:
    BM_CLASS_NAME(TConvertSessionObjectFactory)
};
