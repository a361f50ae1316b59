/*
 * Registers the DBF writer and the DBF date format parser in the class registry under their unit
 * names.
 */
#include "app/UDBFConvertClassInit.h"

#include "core/UClassRegistry.h"
#include "db/UDBFDateFormatParser.h"
#include "engine/UDBFWriter.h"

void InitDBFConvertClasses() {
    RegisterClassType<TDBFWriter>("UDBFWriter");
    RegisterClassType<TDBFDateFormatParser>("UDBFDateFormatParser");
}
