// The two authentication calls (O5LOGON): phase one sends the user and the
// client's identity and receives the verifier data; phase two sends the
// session key and the encrypted password and receives the session data.
// Invariants: the password reaches this unit only encrypted (TAuthAnswer);
// the user name is written as a length-prefixed string because the client
// announces "lengths sent with strings".
#pragma once

#include "oracle/UOraAuth.h"
#include "oracle/UOraMessage.h"

#include <map>
#include <string>
#include <vector>

namespace ora {

class TOraAuthMessage : public TOraMessage {
public:
    // Phase one: identity of the client (terminal, program, machine, pid, OS user).
    TOraAuthMessage(const std::string& user, uint32_t mode, const std::string& program, const std::string& machine,
                    const std::string& pid, const std::string& osUser, std::map<std::string, std::string>& sessionData);
    // Phase two: the answer computed from phase one's data, and the session
    // time zone ("+hh:mm" or a region name) set as the session starts.
    TOraAuthMessage(const std::string& user, uint32_t mode, const TAuthAnswer& answer, bool verifier12c,
                    const std::string& driverName, const std::string& timeZone,
                    std::map<std::string, std::string>& sessionData);

    void WriteBody(TWriter& w) const override;
    bool Process(uint8_t type, TReader& r) override;

    // Flags of AUTH_VFR_DATA: the verifier type.
    uint32_t VerifierType = 0;

private:
    struct TKey {
        std::string Key, Value;
        uint32_t Flags;
    };
    std::string FUser;
    uint32_t FMode;
    bool FPhaseTwo;
    std::vector<TKey> FKeys;
    std::map<std::string, std::string>& FSessionData;
};

// The session time zone as the drivers send it: $ORA_SDTZ when set, else the
// local offset from UTC now ("+01:00").
std::string ClientTimeZone();

}  // namespace ora
