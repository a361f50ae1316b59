// Reads a file of SQL statements as a stream, one statement at a time, so that
// a file of any size runs in bounded memory. A byte-order mark selects UTF-8,
// UTF-16LE or UTF-16BE; without one a statement that is valid UTF-8 is taken
// as such and any other is converted from the system's 8-bit code page.
// A single statement may hold at most MaxStatementBytes bytes; a longer one,
// like a "/*" comment that is never closed, fails the file with a message.
#pragma once

#include "dal/UDASqlText.h"

#include <fstream>
#include <memory>
#include <string>

class TCodePageConverter;

class TScriptFileReader {
public:
    static constexpr size_t MaxStatementBytes = size_t(64) << 20;

    // Raises "Cannot open file "<name>"" when the file cannot be read.
    explicit TScriptFileReader(const std::string& fileName, size_t maxStatementBytes = MaxStatementBytes);
    ~TScriptFileReader();
    // The next statement (UTF-8, without its terminator); false at the end.
    bool Next(TScriptStatement& statement);

private:
    bool ReadChunk();
    std::string Decode(std::string bytes, bool last);

    std::string FFileName;
    std::ifstream FIn;
    TScriptSplitter FSplitter;
    std::unique_ptr<TCodePageConverter> FUtf16;
    bool FStarted = false, FFinished = false;
    std::string FPending;  // UTF-16 bytes that wait for the rest of their character
};
