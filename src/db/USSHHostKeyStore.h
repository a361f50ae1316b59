// The store of SSH host keys the user has accepted: one file in the OpenSSH
// known_hosts format ("host" for port 22, "[host]:port" otherwise, then the
// key type and the base64 key), plain host names only. A host is known when
// one of its lines holds the very key received; a host with lines but none
// holding that key has a changed key, which is never accepted.
#pragma once

#include "platform/UHandle.h"

#include <libssh/libssh.h>

#include <string>

enum class TSSHHostKeyState { hkKnown, hkUnknown, hkChanged };

// Owners of a libssh key and of a text libssh allocated.
using TSSHKey = TCHandle<ssh_key_struct, ssh_key_free>;
using TSSHChars = TCHandle<char, ssh_string_free_char>;

class TSSHHostKeyStore {
public:
    explicit TSSHHostKeyStore(std::string fileName) : FFileName(std::move(fileName)) {}
    const std::string& FileName() const { return FFileName; }
    // The name a host is stored under.
    static std::string KeyName(const std::string& host, int port);
    TSSHHostKeyState Check(const std::string& host, int port, ssh_key key) const;
    // Appends the key for the host; raises when the file cannot be written.
    void Add(const std::string& host, int port, ssh_key key);

private:
    std::string FFileName;
};

// "SHA256:..." of a public key.
std::string SSHKeyFingerprint(ssh_key key);
// Bits of the key's modulus or curve.
int SSHKeyBits(ssh_key key);
// The question asked before a key not in the store is accepted: the
// SHA-256 fingerprint, the key type and its length.
std::string SSHHostKeyQuestion(ssh_key key);
