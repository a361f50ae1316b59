// The O5LOGON key schedule for the 12c (PBKDF2/SHA-512/AES-256) and 11g
// (SHA-1/AES-192) verifiers: from the server's phase-one answer and the
// password to the client's session key, encrypted password, speedy key and
// combo key. Random inputs are parameters so that the schedule can be
// checked against an independent computation; the password never leaves
// this unit in clear.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace ora {

constexpr uint32_t Verifier12c = 0x4815;
constexpr uint32_t Verifier11g1 = 0xB152;
constexpr uint32_t Verifier11g2 = 0x1B25;

struct TAuthRandom {
    std::string SessionKeyPartB;  // 32 bytes (12c) or 48 bytes (11g); empty = random
    std::string PasswordSalt;     // 16 bytes; empty = random
    std::string SpeedySalt;       // 16 bytes; empty = random
};

struct TAuthAnswer {
    std::string SessionKeyHex;  // AUTH_SESSKEY
    std::string PasswordHex;    // AUTH_PASSWORD
    std::string SpeedyKeyHex;   // AUTH_PBKDF2_SPEEDY_KEY (12c only)
    std::string ComboKey;       // raw key, for checking AUTH_SVR_RESPONSE
};

// sessionData holds the phase-one keys (AUTH_VFR_DATA, AUTH_SESSKEY, and for
// 12c AUTH_PBKDF2_CSK_SALT, AUTH_PBKDF2_VGEN_COUNT, AUTH_PBKDF2_SDER_COUNT).
// Raises "Unsupported password verifier type 0x..." for other verifiers.
TAuthAnswer ComputeAuthAnswer(const std::map<std::string, std::string>& sessionData, uint32_t verifierType,
                              const std::string& password, const TAuthRandom& random = {});

// True when AUTH_SVR_RESPONSE decrypts to the server's proof.
bool CheckServerResponse(const std::string& comboKey, const std::string& responseHex);

std::string RandomBytes(size_t n);

// AES-CBC with a zero IV; key length picks AES-128/192/256. Encryption pads
// PKCS#7 style (a whole block when aligned).
std::string AesCbcEncrypt(const std::string& key, const std::string& data);
std::string AesCbcDecryptRaw(const std::string& key, const std::string& data);

}  // namespace ora
