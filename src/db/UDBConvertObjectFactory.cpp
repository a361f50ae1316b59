/*
 * Picks reader and writer classes by the database kind of the bound connection, falls back to the
 * generic TUniDBReader and TUniDBWriter, and hands each new object the same connection.
 */
#include "db/UDBConvertObjectFactory.h"

#include "core/UClassRegistry.h"
#include "core/UDBReadSettings.h"
#include "dal/UUniConnection.h"
#include "db/UDateFormatParser.h"
#include "db/UUniDBReader.h"
#include "db/UUniDBWriter.h"

std::string TDBConvertObjectFactory::GetDBKind() const {
    return NormalizeDBKind(Connection ? Connection->ProviderName : "");
}

std::unique_ptr<TDBReader> TDBConvertObjectFactory::NewReader() const {
    const std::string kind = GetDBKind();
    std::unique_ptr<TDBReader> reader;
    // Only DB2 asks the registry for its own reader; every other kind uses the generic one.
    if (kind == "DB2") reader = CreateKindObject<TDBReader>(kind, "Reader", "TDBReader");
    else reader = std::make_unique<TUniDBReader>();
    reader->SetConnection(Connection);
    reader->SetFetchRows(ReaderFetchSize());
    return reader;
}

std::unique_ptr<TDBWriter> TDBConvertObjectFactory::NewWriter() const {
    const std::string kind = GetDBKind();
    static const char* const ownWriters[] = {"Access", "DBF", "Oracle", "MsSql", "Mysql", "Postgres"};
    std::unique_ptr<TDBWriter> writer;
    // A kind in this list gets its registered writer; exact comparison means at most one entry can
    // match.
    for (const char* k : ownWriters)
        if (kind == k) writer = CreateKindObject<TDBWriter>(kind, "Writer", "TDBWriter");
    if (!writer) writer = std::make_unique<TUniDBWriter>();
    writer->SetConnection(Connection);
    return writer;
}

std::unique_ptr<TDateFormatParser> TDBConvertObjectFactory::NewDateFormatParser(const std::string& kind) {
    return CreateKindObject<TDateFormatParser>(kind, "DateFormatParser", "TDateFormatParser");
}
