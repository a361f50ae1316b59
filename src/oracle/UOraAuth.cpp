// O5LOGON key schedule (see UOraAuth.h).
#include "oracle/UOraAuth.h"

#include "oracle/UOraEncoding.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace ora {

namespace {
// The key size alone picks the cipher: 16, 24 and 32 bytes give AES-128, AES-192 and AES-256, and
// any other length raises instead of being cut or padded.
const EVP_CIPHER* CipherFor(size_t keyLen) {
    switch (keyLen) {
        case 16: return EVP_aes_128_cbc();
        case 24: return EVP_aes_192_cbc();
        case 32: return EVP_aes_256_cbc();
    }
    throw std::runtime_error("Unsupported key length " + std::to_string(keyLen));
}

// One deleter is overloaded for both OpenSSL context kinds, so each unique_ptr frees its context
// on every exit path, including the throws that follow the allocation.
struct TEvpFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Plain AES-CBC with a zero IV and OpenSSL's padding turned off. The input must therefore be a
// multiple of 16 bytes, or the final step fails and raises; callers pad for themselves. The output
// gets 32 spare bytes beyond the input and is then trimmed to the n1 + n2 bytes actually written.
std::string Crypt(const std::string& key, const std::string& data, bool encrypt) {
    const EVP_CIPHER* cipher = CipherFor(key.size());
    std::unique_ptr<EVP_CIPHER_CTX, TEvpFree> owned(EVP_CIPHER_CTX_new());
    EVP_CIPHER_CTX* ctx = owned.get();
    if (!ctx) throw std::runtime_error("AES operation failed");
    const unsigned char iv[16] = {};
    EVP_CipherInit_ex(ctx, cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()), iv, encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    std::string out(data.size() + 32, '\0');
    int n1 = 0, n2 = 0;
    const bool ok =
        EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n1,
                         reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())) == 1 &&
        EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n1, &n2) == 1;
    if (!ok) throw std::runtime_error("AES operation failed");
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}

// Returns exactly len bytes of PBKDF2 with HMAC-SHA-512. All lengths are cast to int. Any result
// from OpenSSL other than 1 raises, so a zero-filled key is never returned.
std::string Pbkdf2Sha512(const std::string& password, const std::string& salt, int iterations, size_t len) {
    std::string out(len, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha512(), static_cast<int>(len),
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

// Hashes a followed by b in one context, giving digest(a || b). An empty b adds nothing, so
// Digest(md, x) equals Digest(md, x, ""). The result is as long as the digest: 20 bytes for SHA-1,
// 16 for MD5 and 64 for SHA-512.
std::string Digest(const EVP_MD* md, const std::string& a, const std::string& b = {}) {
    unsigned char buf[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    std::unique_ptr<EVP_MD_CTX, TEvpFree> owned(EVP_MD_CTX_new());
    EVP_MD_CTX* ctx = owned.get();
    if (!ctx) throw std::runtime_error("Digest failed");
    EVP_DigestInit_ex(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, a.data(), a.size());
    if (!b.empty()) EVP_DigestUpdate(ctx, b.data(), b.size());
    EVP_DigestFinal_ex(ctx, buf, &n);
    return std::string(reinterpret_cast<char*>(buf), n);
}

// Reads a count the server sends as decimal text. A missing key raises "did not send". Text that
// is not a number, overflows int, or lies outside 1..10000000 raises "invalid", because the
// out_of_range thrown inside the try is caught by the same catch-all. For example, "4096" gives
// 4096, while "0" or "abc" gives "Logon failed: invalid AUTH_PBKDF2_VGEN_COUNT from the server".
int Iterations(const std::map<std::string, std::string>& data, const std::string& key) {
    auto it = data.find(key);
    if (it == data.end()) throw std::runtime_error("Logon failed: the server did not send " + key);
    try {
        const int n = std::stoi(it->second);
        if (n < 1 || n > 10000000) throw std::out_of_range("");
        return n;
    } catch (...) {
        throw std::runtime_error("Logon failed: invalid " + key + " from the server");
    }
}

// Returns a reference into the map, not a copy; the callers here pass it straight to FromHex.
const std::string& Need(const std::map<std::string, std::string>& data, const std::string& key) {
    auto it = data.find(key);
    if (it == data.end()) throw std::runtime_error("Logon failed: the server did not send " + key);
    return it->second;
}

// OPENSSL_cleanse overwrites the bytes in a way the compiler does not drop, and only then is the
// string emptied.
void Wipe(std::string& s) {
    OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}
}  // namespace

// Fills n bytes from OpenSSL's generator and raises if it reports failure, so zero bytes are never
// returned in place of random ones.
std::string RandomBytes(size_t n) {
    std::string out(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1)
        throw std::runtime_error("No random bytes available");
    return out;
}

// pad is always 1..16. For example, 20 bytes gain twelve bytes of value 12, and a 48-byte input
// gains a whole block of sixteen 16s, so the output is 64 bytes. The padded copy may hold the
// password, so it is wiped once it has been encrypted.
std::string AesCbcEncrypt(const std::string& key, const std::string& data) {
    const size_t pad = 16 - data.size() % 16;
    std::string padded = data;
    padded.append(pad, static_cast<char>(pad));
    std::string out = Crypt(key, padded, true);
    Wipe(padded);
    return out;
}

// Removes no padding: the caller gets every decrypted byte, and the input must already be
// block-aligned.
std::string AesCbcDecryptRaw(const std::string& key, const std::string& data) { return Crypt(key, data, false); }

TAuthAnswer ComputeAuthAnswer(const std::map<std::string, std::string>& sessionData, uint32_t verifierType,
                              const std::string& password, const TAuthRandom& random) {
    // Both 11g verifier codes take one path. Any other code except the 12c one is rejected,
    // showing the type in hex, before any key is derived.
    const bool is11g = verifierType == Verifier11g1 || verifierType == Verifier11g2;
    if (!is11g && verifierType != Verifier12c) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "0x%X", verifierType);
        throw std::runtime_error(std::string("Unsupported password verifier type ") + buf);
    }
    const std::string vfr = FromHex(Need(sessionData, "AUTH_VFR_DATA"));
    const std::string serverKey = FromHex(Need(sessionData, "AUTH_SESSKEY"));
    std::string passwordKey, passwordHash;
    size_t keyLen;
    // For 11g, SHA-1 of password || verifier data is 20 bytes; four zero bytes bring it to the
    // 24-byte AES-192 key.
    if (is11g) {
        keyLen = 24;
        passwordHash = Digest(EVP_sha1(), password, vfr);
        passwordHash.append(4, '\0');
    } else {
        // For 12c, PBKDF2 stretches the password to 64 bytes, salted with the verifier data plus
        // the fixed label. That passwordKey is kept for the speedy key. SHA-512 of passwordKey ||
        // verifier data, cut to 32 bytes, is the AES-256 key.
        keyLen = 32;
        passwordKey = Pbkdf2Sha512(password, vfr + "AUTH_PBKDF2_SPEEDY_KEY",
                                   Iterations(sessionData, "AUTH_PBKDF2_VGEN_COUNT"), 64);
        passwordHash = Digest(EVP_sha512(), passwordKey, vfr).substr(0, keyLen);
    }
    // The server's half is decrypted without unpadding, so partA is as long as AUTH_SESSKEY. A
    // supplied partB of a different length raises; a random one is generated to match.
    std::string partA = AesCbcDecryptRaw(passwordHash, serverKey);
    std::string partB = random.SessionKeyPartB.empty() ? RandomBytes(partA.size()) : random.SessionKeyPartB;
    if (partB.size() != partA.size()) throw std::runtime_error("Session key length mismatch");
    TAuthAnswer answer;
    // Encrypting partB adds a whole padding block (48 to 64 bytes, 32 to 48). Cutting the hex to
    // 96 or 64 characters keeps exactly the unpadded 48 or 32 bytes.
    const std::string encodedClientKey = AesCbcEncrypt(passwordHash, partB);
    // A 48-byte server half selects the 11g combo key. Bytes 16..39 of both halves are XORed into
    // 24 bytes. MD5 of the first 16 and MD5 of the last 8 give 32 bytes, which are cut to the
    // 24-byte key.
    if (partA.size() == 48) {
        answer.SessionKeyHex = HexUpper(encodedClientKey).substr(0, 96);
        std::string x(24, '\0');
        for (int i = 16; i < 40; ++i) x[static_cast<size_t>(i - 16)] = static_cast<char>(partA[i] ^ partB[i]);
        const std::string p1 = Digest(EVP_md5(), x.substr(0, 16));
        const std::string p2 = Digest(EVP_md5(), x.substr(16));
        answer.ComboKey = (p1 + p2).substr(0, keyLen);
    } else {
        // For 12c, the combo key is 32 bytes of PBKDF2. Its input is the uppercase hex of partB's
        // first 32 bytes followed by partA's first 32 bytes, and it uses the server's salt and
        // second iteration count.
        answer.SessionKeyHex = HexUpper(encodedClientKey).substr(0, 64);
        const std::string mixingSalt = FromHex(Need(sessionData, "AUTH_PBKDF2_CSK_SALT"));
        const std::string ab = HexUpper(partB.substr(0, keyLen) + partA.substr(0, keyLen));
        answer.ComboKey = Pbkdf2Sha512(ab, mixingSalt, Iterations(sessionData, "AUTH_PBKDF2_SDER_COUNT"), keyLen);
    }
    // Only 12c sends a speedy key. The 16 salt bytes plus the 64-byte passwordKey make 80 bytes,
    // which pad to 96 when encrypted. The first 80 ciphertext bytes become 160 hex characters.
    if (!is11g) {
        const std::string salt = random.SpeedySalt.empty() ? RandomBytes(16) : random.SpeedySalt;
        answer.SpeedyKeyHex = HexUpper(AesCbcEncrypt(answer.ComboKey, salt + passwordKey).substr(0, 80));
    }
    // The password is prefixed with 16 salt bytes before encryption under the combo key. With a
    // random salt, the same password gives a different AUTH_PASSWORD on each logon.
    const std::string salt = random.PasswordSalt.empty() ? RandomBytes(16) : random.PasswordSalt;
    std::string plain = salt + password;
    answer.PasswordHex = HexUpper(AesCbcEncrypt(answer.ComboKey, plain));
    // The intermediate secrets are wiped before returning. The combo key stays raw in the answer
    // because CheckServerResponse needs it later.
    Wipe(plain);
    Wipe(passwordKey);
    Wipe(passwordHash);
    Wipe(partA);
    Wipe(partB);
    return answer;
}

// Any failure while decoding the hex or decrypting yields false instead of throwing. The response
// must be at least two blocks and block-aligned. Only its second block, bytes 16..31, is compared
// with "SERVER_TO_CLIENT".
bool CheckServerResponse(const std::string& comboKey, const std::string& responseHex) {
    try {
        const std::string data = FromHex(responseHex);
        if (data.size() < 32 || data.size() % 16) return false;
        const std::string plain = AesCbcDecryptRaw(comboKey, data);
        return plain.compare(16, 16, "SERVER_TO_CLIENT") == 0;
    } catch (...) {
        return false;
    }
}

}  // namespace ora
