// The product class: creates the single application object on first request.
#pragma once

#include "app/UDEViDI.h"

class TBrindlemoor : public TDEViDI {
public:
    BM_CLASS_NAME(TBrindlemoor)
    std::string ProductKey() const override { return "DBFToOracle"; }

    // The instance, created and initialised on the first call. Construction
    // failures end in the silent abort with no instance left behind.
    static TBrindlemoor& Instance();
    // Destroys the instance (the end of Run).
    static void FreeInstance();
};

// Registers the classes of both database kinds (program initialisation).
void InitProductClasses();
