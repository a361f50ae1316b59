// Scanning of SQL text that respects quotes and comments: the names of
// ":name" parameter markers, and the splitting of a script into statements
// (";" at the end of a statement, or a line holding only "/" after a PL/SQL
// block, which ";" inside the block does not end). Texts in '', "", [] and ``
// and comments are skipped whole.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

// Distinct parameter names in order of first appearance. "::" and ":=" are
// no markers; nor is anything inside quotes or comments.
std::vector<std::string> ParseParamNames(const std::string& sql);

struct TScriptStatement {
    std::string Text;  // without the terminating ";" or "/" line
    int Line = 1;      // 1-based line where the statement starts
};

// Splits a script read piece by piece: Feed any number of pieces, then Finish;
// Next hands out the statements found so far, in order. Only the statement
// being read is kept, so memory stays bounded by the longest statement, which
// may not exceed maxStatementBytes. Raises on a "/*" comment that is never
// closed and on a statement over the limit.
class TScriptSplitter {
public:
    explicit TScriptSplitter(size_t maxStatementBytes);
    void Feed(std::string_view text);
    void Finish();
    bool Next(TScriptStatement& statement);

private:
    void Scan(bool final);
    void Emit(size_t end);
    void CheckSize() const;

    size_t FMaxStatementBytes;
    std::string FBuf;   // from the start of the current statement
    size_t FPos = 0;    // scan position in FBuf
    size_t FStart = 0;  // start of the current statement in FBuf
    int FLine = 1, FStartLine = 1;
    bool FInBlock = false;
    bool FAtLineStart = true;
    bool FBlank = true;  // nothing but blanks since FStart
    std::deque<TScriptStatement> FReady;
};

// The whole script at once (no size limit).
std::vector<TScriptStatement> SplitScript(const std::string& script);

// The one way an identifier (table, column, schema name) is written into a
// statement for SQLite and the DBF engine: in double quotes, inner double
// quotes doubled. Any name survives it, whatever its characters ("]", "[",
// ";", blanks) and whatever a keyword list says.
std::string SqliteQuoteName(const std::string& name);
