/*
 * Checks and records SSH host keys in a text file of lines "names type base64", and builds the
 * question shown before an unverified key is accepted. Check and Add both name the host through
 * KeyName and write the key as libssh's base64 export, so a key that Add wrote is found by Check.
 * SSHKeyBits takes fixed sizes for Ed25519 and ECDSA from the key type and measures RSA and DSA
 * keys by decoding the base64 blob itself.
 */
#include "db/USSHHostKeyStore.h"

#include "db/UDBUtils.h"

#include <openssl/evp.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

// Port 22 or 0 gives the bare host, any other port the bracket form: host "db" with port 2222
// becomes "[db]:2222".
std::string TSSHHostKeyStore::KeyName(const std::string& host, int port) {
    return port == 22 || port == 0 ? host : "[" + host + "]:" + std::to_string(port);
}

namespace {

// The returned std::string is built before owned frees the libssh buffer at scope end.
std::string KeyBase64(ssh_key key) {
    char* b64 = nullptr;
    if (ssh_pki_export_pubkey_base64(key, &b64) != SSH_OK || !b64) throw std::runtime_error("Cannot read SSH key");
    const TSSHChars owned(b64);
    return b64;
}

// Only whole comma-separated items match, without case, so "a,[B]:2222" matches "[b]:2222";
// wildcard or hashed entries never match.
bool HostMatches(const std::string& patterns, const std::string& name) {
    std::stringstream ss(patterns);
    std::string item;
    while (std::getline(ss, item, ','))
        if (LowerText(item) == LowerText(name)) return true;
    return false;
}

}  // namespace

// A missing file reads as no lines and gives hkUnknown; lines for the host with another key type
// also leave it unknown, only a same-type line with another key gives hkChanged.
TSSHHostKeyState TSSHHostKeyStore::Check(const std::string& host, int port, ssh_key key) const {
    const std::string name = KeyName(host, port);
    const std::string type = ssh_key_type_to_char(ssh_key_type(key));
    const std::string b64 = KeyBase64(key);
    std::ifstream in(FFileName);
    std::string line;
    bool sameTypeSeen = false;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string hosts, ltype, lkey;
        // Lines with fewer than three fields are skipped; hosts is non-empty once extraction
        // succeeds, so hosts[0] is in range.
        if (!(ls >> hosts >> ltype >> lkey) || hosts[0] == '#') continue;
        if (!HostMatches(hosts, name)) continue;
        if (ltype == type && lkey == b64) return TSSHHostKeyState::hkKnown;
        if (ltype == type) sameTypeSeen = true;
    }
    return sameTypeSeen ? TSSHHostKeyState::hkChanged : TSSHHostKeyState::hkUnknown;
}

void TSSHHostKeyStore::Add(const std::string& host, int port, ssh_key key) {
    // The stream is closed before it is tested so that a failure while flushing the appended line
    // is caught too.
    std::ofstream out(FFileName, std::ios::app);
    out << KeyName(host, port) << ' ' << ssh_key_type_to_char(ssh_key_type(key)) << ' ' << KeyBase64(key) << '\n';
    out.close();
    if (!out) throw std::runtime_error("Unable to write to " + FFileName);
}

std::string SSHKeyFingerprint(ssh_key key) {
    unsigned char* hash = nullptr;
    size_t len = 0;
    // Either failure yields an empty fingerprint; the hash buffer is freed before returning.
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &len) != SSH_OK) return "";
    const TSSHChars fp(ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, len));
    ssh_clean_pubkey_hash(&hash);
    return fp ? fp.get() : "";
}

int SSHKeyBits(ssh_key key) {
    switch (ssh_key_type(key)) {
        case SSH_KEYTYPE_ED25519: return 256;
        case SSH_KEYTYPE_ECDSA_P256: return 256;
        case SSH_KEYTYPE_ECDSA_P384: return 384;
        case SSH_KEYTYPE_ECDSA_P521: return 521;
        default: break;
    }
    // RSA and DSA: the bit length of the second (modulus) or first big
    // number of the key blob.
    const std::string b64 = KeyBase64(key);
    std::vector<unsigned char> blob(b64.size());
    const int n =
        EVP_DecodeBlock(blob.data(), reinterpret_cast<const unsigned char*>(b64.data()), static_cast<int>(b64.size()));
    if (n <= 0) return 0;
    blob.resize(n);
    std::vector<std::pair<size_t, uint32_t>> fields;
    // The blob is a run of fields, each a 4-byte big-endian length and its bytes; a length past
    // the end stops the walk.
    for (size_t p = 0; p + 4 <= blob.size();) {
        const uint32_t len = (blob[p] << 24) | (blob[p + 1] << 16) | (blob[p + 2] << 8) | blob[p + 3];
        if (p + 4 + len > blob.size()) break;
        fields.emplace_back(p + 4, len);
        p += 4 + len;
    }
    // Field 0 is the type name; an RSA blob holds e then n, so n is field 2, and a DSA blob's
    // first number, p, is field 1.
    const size_t index = ssh_key_type(key) == SSH_KEYTYPE_RSA ? 2 : 1;
    if (fields.size() <= index) return 0;
    auto [start, len] = fields[index];
    while (len > 0 && blob[start] == 0) ++start, --len;
    if (len == 0) return 0;
    // Leading zero bytes are stripped first, then zero bits of the top byte: a 257-byte modulus
    // starting 0x00 0xC5 gives 256 * 8 = 2048 bits.
    int bits = static_cast<int>(len) * 8;
    for (unsigned char top = blob[start]; (top & 0x80) == 0; top <<= 1) --bits;
    return bits;
}

std::string SSHHostKeyQuestion(ssh_key key) {
    return "The authenticity of server can not be verified.\r\nFingerprint for the key received from server: " +
           SSHKeyFingerprint(key) + ".\r\n" + "Key type: " + ssh_key_type_to_char(ssh_key_type(key)) + ".\r\n" +
           "Key length: " + std::to_string(SSHKeyBits(key)) + " bits.\r\n" +
           "Are you sure you want to continue connecting?";
}
