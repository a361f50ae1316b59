#include "app/UOracleConvertClassInit.h"

#include "app/UClassRegistry.h"
#include "engine/UOracleWriter.h"

void InitOracleConvertClasses() { RegisterClassType<TOracleWriter>("UOracleWriter"); }
