/*
 * Finds an Oracle client through the ORACLE_HOME and TNS_ADMIN environment variables and lists the
 * aliases in its tnsnames.ora. GetOCIAliases reads the file chosen by GetTnsNamesFile and hands
 * its text to ParseTnsNames. ParseTnsNames drops '#' comment lines, then walks the tokens from
 * Tokenize, counting parentheses so that only names outside any bracket become aliases.
 * IsSqlLoaderInstalled only checks for bin/sqlldr under the home.
 */
#include "db/UOracleClient.h"

#include "db/UDBUtils.h"
#include "platform/UFolders.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// An unset variable gives "", so callers test for emptiness rather than presence.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Adds a slash only when the folder lacks one: "/opt/ora/" and "/opt/ora" joined with "x" both
// give "/opt/ora/x". An empty folder yields the name alone.
std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

enum class TTokKind { tkIdent, tkNumber, tkSymbol, tkOther };
struct TToken {
    TTokKind Kind;
    std::string Text;
};

std::vector<TToken> Tokenize(const std::string& s) {
    std::vector<TToken> out;
    size_t i = 0;
    auto identChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
    };
    while (i < s.size()) {
        const char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            while (i < s.size() && s[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const size_t e = s.find("*/", i + 2);
            i = e == std::string::npos ? s.size() : e + 2;
        } else if (c == '"' || c == '\'') {
            const size_t e = s.find(c, i + 1);
            const size_t end = e == std::string::npos ? s.size() : e + 1;
            out.push_back({TTokKind::tkOther, s.substr(i, end - i)});
            i = end;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t j = i;
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
            // A digit run that goes on with identifier characters is one identifier, so "12c" is
            // tkIdent while "1521" on its own is tkNumber.
            if (j < s.size() && identChar(s[j])) {
                while (j < s.size() && identChar(s[j])) ++j;
                out.push_back({TTokKind::tkIdent, s.substr(i, j - i)});
            } else {
                out.push_back({TTokKind::tkNumber, s.substr(i, j - i)});
            }
            i = j;
        } else if (identChar(c)) {
            size_t j = i;
            while (j < s.size() && identChar(s[j])) ++j;
            out.push_back({TTokKind::tkIdent, s.substr(i, j - i)});
            i = j;
        } else {
            out.push_back({TTokKind::tkSymbol, std::string(1, c)});
            ++i;
        }
    }
    return out;
}

}  // namespace

std::string GetOracleHome() { return Env("ORACLE_HOME"); }

std::string GetTnsAdmin() { return Env("TNS_ADMIN"); }

std::string GetTnsNamesFile() {
    const std::string admin = GetTnsAdmin();
    if (!admin.empty() && FileExists(Join(admin, "tnsnames.ora"))) return Join(admin, "tnsnames.ora");
    const std::string home = GetOracleHome();
    if (home.empty()) return "";
    for (const char* sub : {"network/admin/tnsnames.ora", "net80/admin/tnsnames.ora"})
        if (FileExists(Join(home, sub))) return Join(home, sub);
    return "";
}

std::vector<std::string> ParseTnsNames(const std::string& text) {
    std::string kept;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (TrimText(line).rfind('#', 0) != 0) kept += line + "\n";
    std::vector<std::string> aliases;
    // Counts the parentheses that are open. Tokens inside a descriptor such as (HOST = x) sit at
    // depth 1 or more and are never collected.
    int depth = 0;
    std::string alias;
    bool afterDot = false;
    for (const TToken& t : Tokenize(kept)) {
        if (t.Text == "(") {
            ++depth;
        } else if (t.Text == ")") {
            --depth;
        } else if (depth == 0) {
            // An '=' at depth 0 closes the name gathered so far. For "orcl.world = (...)" the
            // tokens orcl, '.' and world give the alias "orcl", because a WORLD part after a dot
            // is dropped in any case.
            if (t.Text == "=") {
                if (!alias.empty()) aliases.push_back(alias);
                alias.clear();
                afterDot = false;
            } else if (t.Text == ".") {
                afterDot = true;
            } else if (t.Kind == TTokKind::tkIdent || t.Kind == TTokKind::tkNumber || t.Text == "-") {
                if (afterDot) {
                    if (UpperText(t.Text) != "WORLD") alias += "." + t.Text;
                } else {
                    alias += t.Text;
                }
                afterDot = false;
            }
        }
    }
    return aliases;
}

void GetOCIAliases(std::vector<std::string>& list) {
    // The list is cleared only after the file text has been read. An exception thrown before the
    // clear leaves the caller's list as it was. When no file exists the text is "", and the list
    // ends up empty.
    if (GetOracleHome().empty() && GetTnsAdmin().empty()) return;
    try {
        const std::string file = GetTnsNamesFile();
        std::string text;
        if (!file.empty()) {
            std::ifstream in(file, std::ios::binary);
            std::ostringstream ss;
            ss << in.rdbuf();
            text = ss.str();
        }
        list.clear();
        for (std::string& a : ParseTnsNames(text)) list.push_back(std::move(a));
    } catch (...) {
    }
}

bool IsSqlLoaderInstalled() {
    const std::string home = GetOracleHome();
    return !home.empty() && FileExists(Join(home, "bin/sqlldr"));
}
