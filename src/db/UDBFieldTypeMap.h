// Translates catalogue type texts between database kinds through a generic
// type vocabulary: source kind -> generic type -> destination kind. Tables
// exist for Oracle (both ways) and for the DBF catalogue as a source; a kind
// without a table leaves its side unselected. A mapped size beyond the
// destination's limit gives the unbounded type instead.
#pragma once

#include "db/UTableInfo.h"

#include <map>
#include <string>

class TDBFieldTypeMap {
public:
    void SetSourceKind(const std::string& kind);
    void SetDestKind(const std::string& kind);
    // Destination type text, or "" when either side is unselected or the
    // type is unknown. Every conversion is logged at info level.
    std::string ConvertType(const std::string& typeText);
    // Same kinds: a copy with that kind's touch-ups ("number(,)" becomes
    // "number" for Oracle); else every type through ConvertType, dropping
    // names whose type converts to "".
    TNameValueList MapTypes(const TNameValueList& types);

private:
    std::string FSourceKind, FDestKind;  // normalised, lower case
    const std::map<std::string, std::string>* FSourceTable = nullptr;
    const std::map<std::string, std::string>* FDestTable = nullptr;
};
