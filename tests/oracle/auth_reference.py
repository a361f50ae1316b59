#!/usr/bin/python3
"""Independent O5LOGON computation with python3-cryptography.

Plays both ends with fixed random inputs: builds the server's phase-one
values for a password (12c: PBKDF2-SHA512 verifier, 11g: SHA-1 verifier),
then derives what the client must answer. Prints key=value lines (hex).
Usage: auth_reference.py 12c|11g PASSWORD
"""
import hashlib
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes


def aes(key, data, encrypt=True):
    c = Cipher(algorithms.AES(key), modes.CBC(b"\0" * 16))
    op = c.encryptor() if encrypt else c.decryptor()
    return op.update(data) + op.finalize()


def pad(data):
    n = 16 - len(data) % 16
    return data + bytes([n]) * n


def main():
    kind, password = sys.argv[1], sys.argv[2].encode()
    vfr = bytes(range(0x10, 0x20))
    csk_salt = bytes(range(0x30, 0x40))
    vgen, sder = 4096, 3
    pw_salt = bytes(range(0x50, 0x60))
    speedy_salt = bytes(range(0x60, 0x70))
    out = {"vfr": vfr.hex().upper(), "csk_salt": csk_salt.hex().upper(), "vgen": str(vgen), "sder": str(sder)}
    if kind == "12c":
        part_a = bytes(range(0xA0, 0xC0))
        part_b = bytes(range(0x70, 0x90))
        password_key = hashlib.pbkdf2_hmac("sha512", password, vfr + b"AUTH_PBKDF2_SPEEDY_KEY", vgen, 64)
        password_hash = hashlib.sha512(password_key + vfr).digest()[:32]
        server_key = aes(password_hash, part_a)
        client_key = aes(password_hash, pad(part_b))[:32]
        ab = (part_b + part_a).hex().upper().encode()
        combo = hashlib.pbkdf2_hmac("sha512", ab, csk_salt, sder, 32)
        speedy = aes(combo, pad(speedy_salt + password_key))[:80]
        out["speedy"] = speedy.hex().upper()
    else:
        part_a = bytes(range(0xA0, 0xD0))
        part_b = bytes(range(0x70, 0xA0))
        password_hash = hashlib.sha1(password + vfr).digest() + b"\0" * 4
        server_key = aes(password_hash, part_a)
        client_key = aes(password_hash, pad(part_b))[:48]
        x = bytes(a ^ b for a, b in zip(part_a[16:40], part_b[16:40]))
        combo = (hashlib.md5(x[:16]).digest() + hashlib.md5(x[16:]).digest())[:24]
    out["server_sesskey"] = server_key.hex().upper()
    out["part_b"] = part_b.hex().upper()
    out["pw_salt"] = pw_salt.hex().upper()
    out["speedy_salt"] = speedy_salt.hex().upper()
    out["client_sesskey"] = client_key.hex().upper()
    out["password"] = aes(combo, pad(pw_salt + password)).hex().upper()
    out["combo"] = combo.hex().upper()
    out["svr_response"] = aes(combo, b"\x11" * 16 + b"SERVER_TO_CLIENT").hex().upper()
    for k, v in out.items():
        print(f"{k}={v}")


if __name__ == "__main__":
    main()
