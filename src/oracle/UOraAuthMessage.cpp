// Authentication calls (see UOraAuthMessage.h).
#include "oracle/UOraAuthMessage.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace ora {

// Phase one sends five identity keys, all with flag 0. sessionData is kept by reference and filled
// by Process from the server's answer, so the map must outlive the message.
TOraAuthMessage::TOraAuthMessage(const std::string& user, uint32_t mode, const std::string& program,
                                 const std::string& machine, const std::string& pid, const std::string& osUser,
                                 std::map<std::string, std::string>& sessionData)
    : TOraMessage(fnAuthPhaseOne), FUser(user), FMode(mode), FPhaseTwo(false), FSessionData(sessionData) {
    FKeys = {{"AUTH_TERMINAL", "unknown", 0},
             {"AUTH_PROGRAM_NM", program, 0},
             {"AUTH_MACHINE", machine, 0},
             {"AUTH_PID", pid, 0},
             {"AUTH_SID", osUser, 0}};
}

TOraAuthMessage::TOraAuthMessage(const std::string& user, uint32_t mode, const TAuthAnswer& answer, bool verifier12c,
                                 const std::string& driverName, const std::string& timeZone,
                                 std::map<std::string, std::string>& sessionData)
    : TOraMessage(fnAuthPhaseTwo), FUser(user), FMode(mode), FPhaseTwo(true), FSessionData(sessionData) {
    // The order of these pushes is the order of the pairs on the wire. The count written by
    // WriteBody follows from it: 6 keys for 11g and 7 when the speedy key is added for 12c.
    FKeys.push_back({"AUTH_SESSKEY", answer.SessionKeyHex, AuthValueFlagSessionKey});
    if (verifier12c) FKeys.push_back({"AUTH_PBKDF2_SPEEDY_KEY", answer.SpeedyKeyHex, 0});
    FKeys.push_back({"SESSION_CLIENT_CHARSET", std::to_string(CharsetUtf8), 0});
    FKeys.push_back({"SESSION_CLIENT_DRIVER_NAME", driverName, 0});
    FKeys.push_back({"SESSION_CLIENT_VERSION", "1", 0});
    // The statement travels with its terminating NUL.
    FKeys.push_back({"AUTH_ALTER_SESSION", "ALTER SESSION SET TIME_ZONE ='" + timeZone + "'" + std::string(1, '\0'),
                     AuthValueFlagAlterSession});
    FKeys.push_back({"AUTH_PASSWORD", answer.PasswordHex, 0});
}

// Fixed fields come first, each optional part announced by a pointer byte, then the variable parts
// in the same order. An empty user gives pointer 0 and length 0 and writes no user bytes.
void TOraAuthMessage::WriteBody(TWriter& w) const {
    w.U8(FUser.empty() ? 0 : 1);  // user pointer
    w.UB(FUser.size());           // user length
    w.UB(FMode);                  // auth mode
    w.U8(1);                      // key/value pointer
    w.UB(FKeys.size());           // number of key/value pairs
    w.U8(FPhaseTwo ? 1 : 0);      // output key/value pointer
    w.U8(1);                      // output key/value count pointer
    if (!FUser.empty()) w.BytesWL(FUser);
    for (const TKey& k : FKeys) w.KeyValue(k.Key, k.Value, k.Flags);
}

// Only parameter messages are consumed; returning false leaves other types to the caller's
// response loop. Each pair is read as key length, key, value length (the value is read only when
// nonzero) and flags. A repeated key overwrites the earlier value, and only AUTH_VFR_DATA's flags
// are kept, as the verifier type.
bool TOraAuthMessage::Process(uint8_t type, TReader& r) {
    if (type != mtParameter) return false;
    const uint64_t n = r.UB();
    for (uint64_t i = 0; i < n; ++i) {
        r.UB();  // key length
        const std::string key = r.BytesWL();
        std::string value;
        if (r.UB() > 0) value = r.BytesWL();
        const uint64_t flags = r.UB();
        if (key == "AUTH_VFR_DATA") VerifierType = static_cast<uint32_t>(flags);
        FSessionData[key] = value;
    }
    return true;
}

}  // namespace ora

namespace ora {

// A set, non-empty ORA_SDTZ is passed on unchanged. Otherwise tm_gmtoff, in seconds east of UTC,
// becomes minutes with a sign: for example, -12600 seconds gives -210 minutes, which gives
// "-03:30".
std::string ClientTimeZone() {
    if (const char* tz = std::getenv("ORA_SDTZ"); tz && *tz) return tz;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const long offset = local.tm_gmtoff / 60;
    const long a = offset < 0 ? -offset : offset;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", offset < 0 ? '-' : '+', a / 60, a % 60);
    return buf;
}

}  // namespace ora
