// Scanning of SQL text that respects quotes and comments: the names of
// ":name" parameter markers, and the splitting of a script into statements
// (";" at the end of a statement, or a line holding only "/" after a PL/SQL
// block, which ";" inside the block does not end).
#pragma once

#include <string>
#include <vector>

// Distinct parameter names in order of first appearance. "::" and ":=" are
// no markers; nor is anything inside quotes or comments.
std::vector<std::string> ParseParamNames(const std::string& sql);

struct TScriptStatement {
    std::string Text;  // without the terminating ";" or "/" line
    int Line = 1;      // 1-based line where the statement starts
};

std::vector<TScriptStatement> SplitScript(const std::string& script);
