/*
 * Registers the Oracle writer and the Oracle date format parser so they can be constructed by
 * qualified name.
 */
#include "app/UOracleConvertClassInit.h"

#include "core/UClassRegistry.h"
#include "db/UOracleDateFormatParser.h"
#include "engine/UOracleWriter.h"

void InitOracleConvertClasses() {
    RegisterClassType<TOracleWriter>("UOracleWriter");
    RegisterClassType<TOracleDateFormatParser>("UOracleDateFormatParser");
}
