/*
 * Builds a reader's description from its class name and source description.
 */
#include "db/UDataReader.h"

std::string TDataReader::GetDescription() {
    return "DataReader class " + ClassName() + "\r\n Desc: " + GetSourceDesc();
}
