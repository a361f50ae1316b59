/*
 * Finds a column by a linear, case-insensitive name search; when names repeat, the first match
 * wins.
 */
#include "dbf/UTableMembers.h"

#include <strings.h>

int TTableMembers::ColumnNo(const std::string& name) const {
    for (size_t i = 0; i < Columns.size(); ++i)
        if (strcasecmp(Columns[i].Name.c_str(), name.c_str()) == 0) return static_cast<int>(i);
    return -1;
}
