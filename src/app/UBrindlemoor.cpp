/*
 * Keeps the one product object in a file-level owner, building it on first request, and registers
 * the classes of both database kinds at program start.
 */
#include "app/UBrindlemoor.h"

#include "app/UDBFConvertClassInit.h"
#include "app/UDBFDBClassInit.h"
#include "app/UOracleConvertClassInit.h"
#include "app/UOracleDBClassInit.h"
#include "engine/UConvertItem.h"
#include "engine/UConvertSessionExecutor.h"

#include <memory>

namespace {
std::unique_ptr<TBrindlemoor> product;
}

TBrindlemoor& TBrindlemoor::Instance() {
    if (!product) {
        auto app = std::make_unique<TBrindlemoor>();
        app->Initialize();
        // The object is published only after Initialize returns, so an exception leaves product
        // empty and the next call tries again.
        product = std::move(app);
    }
    return *product;
}

void TBrindlemoor::FreeInstance() { product.reset(); }

void InitProductClasses() {
    InitDBFDBClasses();
    InitDBFConvertClasses();
    InitOracleDBClasses();
    InitOracleConvertClasses();
    RegisterConvertItemClass();
    RegisterSessionExecutorClasses();
}
