// The one exception type of the Oracle client: the message text exactly as
// the server or the client builds it ("ORA-nnnnn: ..."), the ORA number it
// carries (0 when none) and whether the session is gone with it. Callers
// decide on Code and IsSessionDead, never on the text.
#pragma once

#include "oracle/UOraProtocol.h"

#include <stdexcept>
#include <string>

namespace ora {

class EOraError : public std::runtime_error {
public:
    EOraError(int code, const std::string& message, bool sessionDead = false)
        : std::runtime_error(message), Code(code), IsSessionDead(sessionDead) {}
    int Code;
    bool IsSessionDead;
};

// "ORA-nnnnn" for a number.
std::string OraPrefix(int code);
// The server's message without trailing line ends; "ORA-nnnnn" when empty.
std::string ServerErrorText(int code, std::string message);
// An error of the client itself that leaves no usable session:
// "ORA-nnnnn: text".
[[noreturn]] void RaiseSessionDead(int code, const std::string& text);
// A protocol violation by the peer: ORA-12592 with the detail; the session
// is dead.
[[noreturn]] void RaiseBadPacket(const std::string& detail);
// The listener's refusal text such as "(ERR=12514)" as an error.
EOraError RefuseError(const std::string& refuseText);
// True for the server errors after which the session is gone (killed,
// shut down, idle time exceeded, end of file).
bool IsSessionDeadCode(int code);
// The server's error of a call as an exception.
EOraError ServerError(int code, const std::string& message);
// True for the listener's refusals, which are final for a connect (the next
// address is tried after the other errors).
bool IsListenerRefusal(int code);

}  // namespace ora
