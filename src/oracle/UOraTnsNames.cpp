// tnsnames.ora and connect descriptor handling (see UOraTnsNames.h).
#include "oracle/UOraTnsNames.h"

#include "oracle/UOraError.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <strings.h>

namespace ora {

namespace {
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Drops lines whose first non-blank character is "#" and strips a trailing CR, so CRLF files read
// like LF ones.
std::string WithoutCommentLines(const std::string& text) {
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!Trim(line).empty() && Trim(line)[0] == '#') continue;
        out += line;
        out += '\n';
    }
    return out;
}

bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#'; }

// Top-level entries: alias text and the descriptor that follows its "=".
struct TEntry {
    std::string Alias;
    std::string Descriptor;
};

// Finds top-level "alias = (...)" entries by parenthesis depth: text inside parentheses never adds
// to an alias, and the descriptor is the first balanced group after "=". For "PROD.WORLD =
// (DESCRIPTION=(...))" the entry is alias "PROD" with the whole DESCRIPTION group.
std::vector<TEntry> ScanEntries(const std::string& raw) {
    const std::string text = WithoutCommentLines(raw);
    std::vector<TEntry> entries;
    int depth = 0;
    std::string alias;
    bool afterDot = false;
    long open = -1;
    size_t descStart = 0;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '(') {
            // descStart records only an opening parenthesis at depth 0 for an entry still waiting
            // for its descriptor.
            if (depth == 0 && open >= 0 && entries[open].Descriptor.empty()) descStart = i;
            ++depth;
            ++i;
            continue;
        }
        if (c == ')') {
            if (depth > 0) --depth;
            ++i;
            // Returning to depth 0 ends the descriptor; open is reset so further groups before the
            // next "=" are ignored.
            if (depth == 0 && open >= 0 && entries[open].Descriptor.empty()) {
                entries[open].Descriptor = text.substr(descStart, i - descStart);
                open = -1;
            }
            continue;
        }
        if (depth > 0) {
            ++i;
            continue;
        }
        if (c == '=') {
            // An "=" at depth 0 starts an entry with the alias gathered so far, even an empty one,
            // which ParseTnsAliases leaves out.
            entries.push_back({alias, ""});
            open = static_cast<long>(entries.size()) - 1;
            alias.clear();
            afterDot = false;
            ++i;
            continue;
        }
        if (c == '.') {
            afterDot = true;
            ++i;
            continue;
        }
        // A hyphen is a one-character token, so "my-db" is built from "my", "-" and "db".
        if (IsIdentChar(c) || c == '-') {
            size_t j = i;
            if (c == '-') ++j;
            else
                while (j < text.size() && IsIdentChar(text[j])) ++j;
            const std::string token = text.substr(i, j - i);
            if (afterDot) {
                // A "WORLD" domain part is dropped in any case and others keep their dot:
                // "sales.example" stays, "sales.world" becomes "sales".
                if (Upper(token) != "WORLD") alias += "." + token;
            } else {
                alias += token;
            }
            afterDot = false;
            i = j;
            continue;
        }
        ++i;  // other symbols are skipped
    }
    return entries;
}

// A parsed "(NAME=value)" node.
struct TNode {
    std::string Name;
    std::string Value;
    std::vector<TNode> Children;
};

// Parses sibling nodes up to the ")" closing the parent or the end of text, recursing into nested
// groups; nesting beyond MaxDescriptorDepth throws.
void ParseNodes(const std::string& s, size_t& i, std::vector<TNode>& out, int depth) {
    if (depth > MaxDescriptorDepth)
        throw std::runtime_error("Invalid connect descriptor: nested more than " + std::to_string(MaxDescriptorDepth) +
                                 " levels deep");
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (i >= s.size() || s[i] == ')') return;
        if (s[i] != '(') throw std::runtime_error("Invalid connect descriptor: " + s);
        ++i;
        TNode node;
        size_t eq = s.find('=', i);
        if (eq == std::string::npos) throw std::runtime_error("Invalid connect descriptor: " + s);
        // Names are trimmed and uppercased, so "( host = db1 )" matches HOST, while values keep
        // their case.
        node.Name = Upper(Trim(s.substr(i, eq - i)));
        i = eq + 1;
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (i < s.size() && s[i] == '(') {
            ParseNodes(s, i, node.Children, depth + 1);
        } else {
            size_t j = i;
            bool quoted = false;
            // A value runs to the next ")" outside double quotes, so a quoted value may contain
            // ")"; one pair of surrounding quotes is then removed.
            while (j < s.size() && (quoted || s[j] != ')')) {
                if (s[j] == '"') quoted = !quoted;
                ++j;
            }
            node.Value = Trim(s.substr(i, j - i));
            if (node.Value.size() >= 2 && node.Value.front() == '"' && node.Value.back() == '"')
                node.Value = node.Value.substr(1, node.Value.size() - 2);
            i = j;
        }
        // Each node must end with its own ")", otherwise the whole text is rejected.
        if (i >= s.size() || s[i] != ')') throw std::runtime_error("Invalid connect descriptor: " + s);
        ++i;
        out.push_back(std::move(node));
    }
}

// Walks the tree: each ADDRESS becomes one address, kept only when it has a host; other names are
// found at any depth, and a later occurrence overrides an earlier one.
void Collect(const TNode& n, TOraConnectTarget& t) {
    if (n.Name == "ADDRESS") {
        TOraAddress a;
        for (const TNode& c : n.Children) {
            if (c.Name == "PROTOCOL") {
                a.Protocol = c.Value;
                for (char& ch : a.Protocol) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            } else if (c.Name == "HOST") {
                a.Host = c.Value;
            } else if (c.Name == "PORT") {
                // atoi yields 0 for a port that is not a number.
                a.Port = std::atoi(c.Value.c_str());
            }
        }
        if (!a.Host.empty()) t.Addresses.push_back(a);
        return;
    }
    if (n.Name == "SERVICE_NAME") t.ServiceName = n.Value;
    if (n.Name == "SID") t.Sid = n.Value;
    if (n.Name == "INSTANCE_NAME") t.InstanceName = n.Value;
    if (n.Name == "SERVER") t.Server = n.Value;
    if (n.Name == "SSL_SERVER_CERT_DN") t.ServerDnMatch = n.Value;
    if (n.Name == "SSL_SERVER_DN_MATCH") {
        const std::string v = Upper(n.Value);
        // Any value other than OFF, NO or FALSE, in any case, switches DN matching on.
        t.DnMatch = !(v == "OFF" || v == "NO" || v == "FALSE");
    }
    for (const TNode& c : n.Children) Collect(c, t);
}

bool FileExists(const std::string& f) {
    std::error_code ec;
    // The error_code overload reports failures as false instead of throwing.
    return std::filesystem::is_regular_file(f, ec);
}
}  // namespace

// Aliases in file order, with empty ones left out.
std::vector<std::string> ParseTnsAliases(const std::string& text) {
    std::vector<std::string> out;
    for (const TEntry& e : ScanEntries(text))
        if (!e.Alias.empty()) out.push_back(e.Alias);
    return out;
}

std::string FindTnsDescriptor(const std::string& text, const std::string& alias) {
    // Matching ignores case and a ".WORLD" suffix on both sides, so "prod.world" finds an entry
    // written "PROD"; the first match wins and no match gives an empty string.
    std::string want = Upper(Trim(alias));
    if (want.size() > 6 && want.compare(want.size() - 6, 6, ".WORLD") == 0) want.resize(want.size() - 6);
    for (const TEntry& e : ScanEntries(text))
        if (Upper(e.Alias) == want) return e.Descriptor;
    // An entry may list several names separated by commas ("A, B = (...)").
    return {};
}

// Search order: TNS_ADMIN/tnsnames.ora, then ORACLE_HOME/network/admin, then
// ORACLE_HOME/net80/admin; unset or empty variables are skipped and no file found gives an empty
// path.
std::string DefaultTnsNamesFile() {
    if (const char* ta = std::getenv("TNS_ADMIN"); ta && *ta) {
        const std::string f = (std::filesystem::path(ta) / "tnsnames.ora").string();
        if (FileExists(f)) return f;
    }
    if (const char* home = std::getenv("ORACLE_HOME"); home && *home) {
        for (const char* sub : {"network", "net80"}) {
            const std::string f = (std::filesystem::path(home) / sub / "admin" / "tnsnames.ora").string();
            if (FileExists(f)) return f;
        }
    }
    return {};
}

std::vector<std::string> DefaultTnsAliases() {
    // Any failure while finding, reading or scanning the file yields an empty list instead of an
    // exception.
    try {
        const std::string file = DefaultTnsNamesFile();
        if (file.empty()) return {};
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ParseTnsAliases(ss.str());
    } catch (...) {
        return {};
    }
}

TOraConnectTarget ParseDescriptor(const std::string& descriptor) {
    std::vector<TNode> nodes;
    size_t i = 0;
    // The length is checked before parsing; together with the depth limit it bounds the work.
    if (descriptor.size() > MaxDescriptorSize)
        throw std::runtime_error("Invalid connect descriptor: longer than " + std::to_string(MaxDescriptorSize) +
                                 " characters");
    ParseNodes(descriptor, i, nodes, 0);
    TOraConnectTarget t;
    for (const TNode& n : nodes) Collect(n, t);
    // A descriptor with no address that has a host, or with neither SERVICE_NAME nor SID, is
    // rejected.
    if (t.Addresses.empty()) throw std::runtime_error("Invalid connect descriptor (no address): " + descriptor);
    if (t.ServiceName.empty() && t.Sid.empty())
        throw std::runtime_error("Invalid connect descriptor (no SERVICE_NAME or SID): " + descriptor);
    return t;
}

TOraConnectTarget ResolveConnectString(const std::string& serverText, const std::string& tnsNamesFile) {
    const std::string s = Trim(serverText);
    if (s.empty())
        throw EOraError(oeCouldNotResolve, "ORA-12154: TNS:could not resolve the connect identifier specified (empty)");
    // Forms are tried in order: a descriptor starting with "(", then easy connect or host:port:SID
    // when the text has a scheme, a leading "//", a ":" or a "/", and only otherwise a
    // tnsnames.ora alias.
    if (s[0] == '(') return ParseDescriptor(s);
    std::string rest = s;
    TOraAddress addr;
    bool easy = false;
    const size_t scheme = rest.find("://");
    if (scheme != std::string::npos) {
        addr.Protocol = rest.substr(0, scheme);
        for (char& ch : addr.Protocol) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        rest = rest.substr(scheme + 3);
        easy = true;
    } else if (rest.rfind("//", 0) == 0) {
        rest = rest.substr(2);
        easy = true;
    }
    // Searched after any scheme is removed, so the "://" itself does not count.
    const size_t colon = rest.find(':');
    const size_t slash = rest.find('/');
    if (easy || colon != std::string::npos || slash != std::string::npos) {
        TOraConnectTarget t;
        std::string hostPort = rest, service;
        if (slash != std::string::npos) {
            hostPort = rest.substr(0, slash);
            service = rest.substr(slash + 1);
            // Query parameters and a server type suffix are cut from the service:
            // "db1:1521/svc:pooled" gives service "svc".
            if (const size_t q = service.find('?'); q != std::string::npos) service.resize(q);
            if (const size_t c = service.find(':'); c != std::string::npos) service.resize(c);  // server type
        }
        const size_t c1 = hostPort.find(':');
        addr.Host = hostPort.substr(0, c1);
        if (c1 != std::string::npos) {
            std::string portAndSid = hostPort.substr(c1 + 1);
            const size_t c2 = portAndSid.find(':');
            if (c2 != std::string::npos) {
                // Only without a "/" does a third field become the SID: "db1:1521:ORCL" gives host
                // db1, port 1521, SID ORCL; with a "/" the third field is dropped.
                if (slash == std::string::npos) t.Sid = portAndSid.substr(c2 + 1);  // host:port:SID
                portAndSid.resize(c2);
            }
            if (!portAndSid.empty()) {
                char* end = nullptr;
                const long p = std::strtol(portAndSid.c_str(), &end, 10);
                // The whole port text must be a number from 1 to 65535; "db1:15x1/svc" is
                // rejected.
                if (*end || p <= 0 || p > 65535)
                    throw EOraError(
                        oeCouldNotResolve,
                        "ORA-12154: TNS:could not resolve the connect identifier specified (bad port in " + s + ")");
                addr.Port = static_cast<int>(p);
            }
        }
        // A tcps address written without any port gets 2484.
        if (addr.Protocol == "tcps" && c1 == std::string::npos) addr.Port = 2484;
        t.ServiceName = service;
        // An empty host, as in "/svc", or neither service nor SID makes the text unresolvable.
        if (addr.Host.empty() || (t.ServiceName.empty() && t.Sid.empty()))
            throw EOraError(oeCouldNotResolve,
                            "ORA-12154: TNS:could not resolve the connect identifier specified (" + s + ")");
        t.Addresses.push_back(addr);
        return t;
    }
    const std::string file = tnsNamesFile.empty() ? DefaultTnsNamesFile() : tnsNamesFile;
    if (file.empty())
        throw EOraError(oeCouldNotResolve, "ORA-12154: TNS:could not resolve the connect identifier specified (" + s +
                                               ": no tnsnames.ora found in TNS_ADMIN or ORACLE_HOME/network/admin)");
    // A file that cannot be opened reads as empty text and then fails as "not in" that file.
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string d = FindTnsDescriptor(ss.str(), s);
    if (d.empty())
        throw EOraError(oeCouldNotResolve, "ORA-12154: TNS:could not resolve the connect identifier specified (" + s +
                                               " not in " + file + ")");
    return ParseDescriptor(d);
}

// Builds the descriptor for one chosen address: SERVICE_NAME when set, otherwise SID, with all
// values inserted as they stand, unquoted.
std::string BuildConnectData(const TOraConnectTarget& t, const TOraAddress& a, const std::string& program,
                             const std::string& hostName, const std::string& osUser, const std::string& connectionId) {
    std::string d = "(DESCRIPTION=(ADDRESS=(PROTOCOL=" + Upper(a.Protocol) + ")(HOST=" + a.Host +
                    ")(PORT=" + std::to_string(a.Port) + "))(CONNECT_DATA=";
    if (!t.ServiceName.empty()) d += "(SERVICE_NAME=" + t.ServiceName + ")";
    else d += "(SID=" + t.Sid + ")";
    if (!t.InstanceName.empty()) d += "(INSTANCE_NAME=" + t.InstanceName + ")";
    if (!t.Server.empty()) d += "(SERVER=" + t.Server + ")";
    // CID carries the client program, host and OS user; CONNECTION_ID is added only when one is
    // given.
    d += "(CID=(PROGRAM=" + program + ")(HOST=" + hostName + ")(USER=" + osUser + "))";
    if (!connectionId.empty()) d += "(CONNECTION_ID=" + connectionId + ")";
    d += "))";
    return d;
}

}  // namespace ora
