/*
 * Refuses target tables with a BFILE column, disabling the writer before raising.
 */
#include "engine/UOracleWriter.h"

#include "db/USqlCreator.h"

#include <stdexcept>

void TOracleWriter::CheckTargetTable() {
    if (SqlCreator->HasDBType("BFILE")) {
        Disabled = true;
        throw std::runtime_error("BFILE is not supported now.");
    }
}
