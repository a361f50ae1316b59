/*
 * Describes a reader's source and names the file for its rejected rows.
 */
#include "db/UDBReader.h"

#include "platform/UFolders.h"
#include "platform/UText.h"

std::string TDBReader::GetSourceDesc() {
    // Any source type other than "Table" is described by its SQL text.
    if (SourceType == "Table") {
        if (!SchemaName.empty()) return "From Table: " + SchemaName + "." + TableName;
        return "From Table: " + TableName;
    }
    return "From Query: " + SQL;
}

std::string TDBReader::GetBadFileName() {
    const std::string folder = DocumentsFolder() + "Brindlemoor";
    ForceDirectories(folder);
    return folder + "/" + LowerText(TableName) + "_bad.csv";
}
