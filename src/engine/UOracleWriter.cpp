#include "engine/UOracleWriter.h"

#include <stdexcept>

void TOracleWriter::CheckTargetTable() {
    if (HasDBType("BFILE")) {
        Disabled = true;
        throw std::runtime_error("BFILE is not supported now.");
    }
}
