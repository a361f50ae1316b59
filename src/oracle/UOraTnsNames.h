// Connect descriptors and tnsnames.ora: the alias list of a tnsnames.ora
// text, the descriptor of one alias, the parse of a descriptor into
// addresses and connect data, and the reading of the server texts a user
// types (host:port:SID, host:port/service, //host:port/service, a full
// descriptor, or an alias looked up in TNS_ADMIN, then
// $ORACLE_HOME/network/admin).
#pragma once

#include <string>
#include <vector>

namespace ora {

// Aliases in file order: lines whose trimmed text starts with "#" are
// dropped; at parenthesis depth 0 identifiers, numbers, "-" and "." parts make
// up the alias, a ".WORLD" part is dropped, "=" ends it.
std::vector<std::string> ParseTnsAliases(const std::string& text);

// The descriptor text ("(DESCRIPTION=...)") of an alias, compared without
// case and with or without a ".WORLD" suffix; "" when absent.
std::string FindTnsDescriptor(const std::string& text, const std::string& alias);

// The tnsnames.ora to use: $TNS_ADMIN/tnsnames.ora, else
// $ORACLE_HOME/network/admin/tnsnames.ora, else $ORACLE_HOME/net80/admin/
// tnsnames.ora; "" when none exists.
std::string DefaultTnsNamesFile();
// The aliases of DefaultTnsNamesFile(); empty when there is none or it
// cannot be read.
std::vector<std::string> DefaultTnsAliases();

struct TOraAddress {
    std::string Protocol = "tcp";  // lower case: "tcp" or "tcps"
    std::string Host;
    int Port = 1521;
};

struct TOraConnectTarget {
    std::vector<TOraAddress> Addresses;
    std::string ServiceName;
    std::string Sid;
    std::string ServerDnMatch;  // SSL_SERVER_CERT_DN / host for TLS checks
    bool DnMatch = true;        // SSL_SERVER_DN_MATCH
    std::string InstanceName;
    std::string Server;  // SERVER=dedicated/shared/pooled
};

// Bounds of a descriptor the parser accepts (from a user, a tnsnames.ora
// file or a listener's REDIRECT).
constexpr size_t MaxDescriptorSize = 64 * 1024;
constexpr int MaxDescriptorDepth = 32;

// Parses "(DESCRIPTION=...)"; raises "Invalid connect descriptor: ..." when
// it has no address or no service name / SID, is longer than
// MaxDescriptorSize or nested deeper than MaxDescriptorDepth.
TOraConnectTarget ParseDescriptor(const std::string& descriptor);

// Reads a server text: "host:port:SID", "host:port/service",
// "[tcps://]host[:port][/service]", a descriptor, or an alias resolved
// through tnsNamesFile (DefaultTnsNamesFile() when empty). Raises
// "ORA-12154: TNS:could not resolve the connect identifier specified (...)".
TOraConnectTarget ResolveConnectString(const std::string& server, const std::string& tnsNamesFile = "");

// The descriptor text sent in the CONNECT packet for one address;
// connectionId (base64 of random bytes, as the drivers send it) is left out
// when empty.
std::string BuildConnectData(const TOraConnectTarget& target, const TOraAddress& address, const std::string& program,
                             const std::string& hostName, const std::string& osUser,
                             const std::string& connectionId = "");

}  // namespace ora
