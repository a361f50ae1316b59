#include "app/UDBFConvertClassInit.h"

#include "app/UClassRegistry.h"
#include "engine/UDBFWriter.h"

void InitDBFConvertClasses() { RegisterClassType<TDBFWriter>("UDBFWriter"); }
