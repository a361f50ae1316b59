// One side's maker of readers and writers over that side's connection (not
// owned). Readers are the generic reader except for kinds that register their
// own; writers are the kind's registered writer for the kinds that have one.
#pragma once

#include "core/UObject.h"

#include <memory>
#include <string>

class TUniConnection;
class TDBReader;
class TDBWriter;
class TDateFormatParser;

class TDBConvertObjectFactory : public TObject {
public:
    BM_CLASS_NAME(TDBConvertObjectFactory)
    TUniConnection* Connection = nullptr;

    void SetConnection(TUniConnection* connection) { Connection = connection; }
    std::string GetDBKind() const;
    std::unique_ptr<TDBReader> NewReader() const;
    std::unique_ptr<TDBWriter> NewWriter() const;
    // The kind's registered date format parser.
    static std::unique_ptr<TDateFormatParser> NewDateFormatParser(const std::string& kind);
};
