/*
 * Maps a query's name=type field list to the destination kind's types, keeping the column order.
 * Both lists are logged at debug level, joined with CRLF.
 */
#include "ui/UTableCreateHelper.h"

#include "core/ULogger.h"
#include "db/UFieldKindTypeMap.h"

namespace {
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    // {"a","b"} gives "a\r\nb", and an empty list gives "".
    for (const std::string& l : lines) text += (text.empty() ? "" : "\r\n") + l;
    return text;
}
}  // namespace

void TTableCreateHelper::MapFieldList(const std::vector<std::string>& fieldList, const std::string& destKind) {
    TFieldKindTypeMap map;
    map.SetDestKind(destKind);
    MappedFields.clear();
    for (const std::string& entry : fieldList) {
        const size_t eq = entry.find('=');
        const std::string name = eq == std::string::npos ? entry : entry.substr(0, eq);
        // An entry without '=' is all name and maps an empty type. Only the first '=' splits, so
        // "a=b=c" maps the type "b=c".
        MappedFields.push_back(name + "=" + map.MapFieldType(eq == std::string::npos ? "" : entry.substr(eq + 1)));
    }
    TLogger& log = TLog::Global();
    log.Debug("Source DB Type: Query");
    log.Debug(Joined(fieldList));
    log.Debug("Dest DB Type: " + destKind);
    log.Debug(Joined(MappedFields));
}
