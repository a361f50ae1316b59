// Oracle client errors (see UOraError.h).
#include "oracle/UOraError.h"

#include <cstdio>
#include <cstdlib>

namespace ora {

// Zero-pads to five digits: 28 gives "ORA-00028" and 12514 gives "ORA-12514".
std::string OraPrefix(int code) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "ORA-%05d", code);
    return buf;
}

std::string ServerErrorText(int code, std::string message) {
    // Only line ends and spaces at the end are trimmed; the start of the message is kept exactly
    // as the server sent it.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    if (message.empty()) message = OraPrefix(code);
    return message;
}

// Every error raised here marks the session as dead.
void RaiseSessionDead(int code, const std::string& text) { throw EOraError(code, OraPrefix(code) + ": " + text, true); }

void RaiseBadPacket(const std::string& detail) { RaiseSessionDead(oeBadPacket, "TNS:bad packet (" + detail + ")"); }

EOraError RefuseError(const std::string& text) {
    int err = 0;
    // Reads the number after "(ERR=" with atoi; with no such marker, or no digits after it, err
    // stays 0 and the generic refusal below applies.
    if (size_t p = text.find("(ERR="); p != std::string::npos) err = std::atoi(text.c_str() + p + 5);
    switch (err) {
        case oeUnknownService:
            return EOraError(err,
                             "ORA-12514: TNS:listener does not currently know of service requested in connect "
                             "descriptor",
                             true);
        case oeUnknownSid:
            return EOraError(err, "ORA-12505: TNS:listener does not currently know of SID given in connect descriptor",
                             true);
        case oeNetworkEncryptionRequired:
            return EOraError(err,
                             "ORA-12660: The server requires native network encryption or checksumming, which "
                             "this client does not support; connect through TLS (TCPS) instead",
                             true);
        case oeNoHandler: return EOraError(err, "ORA-12519: TNS:no appropriate service handler found", true);
        case oeNoHandlerProtocol:
            return EOraError(err,
                             "ORA-12516: TNS:listener could not find available handler with matching protocol "
                             "stack",
                             true);
        // A refusal with no number gets the client's connection-refused code and keeps the
        // listener's text after the fixed message.
        case 0:
            return EOraError(oeConnectionRefused,
                             "ORA-12564: TNS:connection refused" + (text.empty() ? std::string() : " " + text), true);
    }
    // Any other number keeps the listener's own code with its ORA prefix and the raw refusal text;
    // every refusal error leaves the session dead.
    return EOraError(err, OraPrefix(err) + ": TNS:connection refused " + text, true);
}

bool IsSessionDeadCode(int code) {
    switch (code) {
        case 28:    // your session has been killed
        case 31:    // your session has been marked for kill
        case 603:   // fatal error
        case 1012:  // not logged on
        case 1033:  // initialization or shutdown in progress
        case 1034:  // not available
        case 1089:  // immediate shutdown in progress
        case 1092:  // instance terminated
        case 2396:  // exceeded maximum idle time
        case oeEndOfFile:
        case oeNotConnected:
        case 3135:  // connection lost contact
            return true;
    }
    return false;
}

EOraError ServerError(int code, const std::string& message) {
    return EOraError(code, message, IsSessionDeadCode(code));
}

bool IsListenerRefusal(int code) {
    // A code in the listener range counts as a refusal, except the two excluded codes, which let
    // the caller move on to the next address.
    return code >= oeListenerRefused && code <= oeListenerLast && code != oeNoListener && code != oeHostUnknown;
}

}  // namespace ora
