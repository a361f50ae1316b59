// The DBF dialect's identifier quoting.
#include "engine/UDBFDBHelper.h"

std::string TDBFDBHelper::QuoteName(const std::string& name) const {
    if (name.find(']') == std::string::npos) return "[" + name + "]";
    return DoubleQuotedName(name);
}
