/*
 * Turns passwords into lower-case hex DES-ECB cipher text and back, under a key built from a pass
 * phrase. MakeSchedule takes its key from PassPhraseKeyText. Encryption keeps each code point's
 * low byte and pads with zero bytes to 8-byte blocks. Decryption reverses this, strips the zero
 * padding and re-encodes the bytes from Latin-1 to UTF-8. The one-argument forms take the pass
 * phrase from the shared import settings.
 */
#include "db/UCryptUtil.h"

#include "core/UDBImportSettings.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>
#include <openssl/evp.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

std::vector<uint32_t> CodePoints(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte sets the length: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4; any other
        // lead byte is invalid.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = len > 0 && i + len <= s.size();
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; ok && k < len; ++k) {
            const auto n = static_cast<unsigned char>(s[i + k]);
            if ((n & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (n & 0x3F);
        }
        // A malformed or truncated sequence yields its lead byte as a code point and resumes at
        // the next byte, so a lone 0xC3 at the end becomes code point 0xC3 and nothing throws.
        if (!ok) {
            out.push_back(c);
            ++i;
        } else {
            out.push_back(cp);
            i += len;
        }
    }
    return out;
}

std::string Latin1ToUtf8(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Bytes 0x80 to 0xFF become two-byte UTF-8; for example, 0xE9 gives 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void MakeSchedule(const std::string& passPhrase, DES_key_schedule& schedule) {
    std::string keyText = PassPhraseKeyText(passPhrase);
    while (keyText.size() < 8) keyText += '\0';
    DES_cblock key;
    for (int i = 0; i < 8; ++i) key[i] = static_cast<unsigned char>(keyText[i]);
    // The unchecked setter skips the key parity checks, so any 8 characters are accepted as a key.
    DES_set_key_unchecked(&key, &schedule);
}

}  // namespace

std::string PassPhraseKeyText(const std::string& passPhrase) {
    // The first n bytes of the UTF-16LE form, n being the length in characters.
    const std::vector<uint32_t> cps = CodePoints(passPhrase);
    std::string utf16;
    for (uint32_t cp : cps) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            const uint32_t hi = 0xD800 + (cp >> 10), lo = 0xDC00 + (cp & 0x3FF);
            utf16 += static_cast<char>(hi & 0xFF), utf16 += static_cast<char>(hi >> 8);
            utf16 += static_cast<char>(lo & 0xFF), utf16 += static_cast<char>(lo >> 8);
        } else {
            utf16 += static_cast<char>(cp & 0xFF), utf16 += static_cast<char>(cp >> 8);
        }
    }
    // Cutting the bytes at the character count keeps half the UTF-16LE form: for abc, the bytes
    // a,0,b,0,c,0 are cut to a,0,b.
    const std::string data = utf16.substr(0, cps.size());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), digest, &len, EVP_md5(), nullptr);
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned i = 0; i < len; ++i) out += hex[digest[i] >> 4], out += hex[digest[i] & 15];
    return out;
}

std::string EncryptPassword(const std::string& clear) {
    return EncryptPassword(clear, TDBImportSettings::Instance().PassPhrase);
}

std::string DecryptPassword(const std::string& scrambled) {
    return DecryptPassword(scrambled, TDBImportSettings::Instance().PassPhrase);
}

std::string EncryptPassword(const std::string& clear, const std::string& passPhrase) {
    if (!clear.empty() && clear.back() == '\0') throw std::runtime_error("Error: the last char is NULL char.");
    std::string bytes;
    for (uint32_t cp : CodePoints(clear)) bytes += static_cast<char>(cp & 0xFF);
    while (bytes.size() % 8 != 0) bytes += '\0';
    DES_key_schedule schedule;
    MakeSchedule(passPhrase, schedule);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 8) {
        DES_cblock in, res;
        for (int k = 0; k < 8; ++k) in[k] = static_cast<unsigned char>(bytes[i + k]);
        DES_ecb_encrypt(&in, &res, &schedule, DES_ENCRYPT);
        for (int k = 0; k < 8; ++k) out += hex[res[k] >> 4], out += hex[res[k] & 15];
    }
    return out;
}

std::string DecryptPassword(const std::string& scrambled, const std::string& passPhrase) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw std::runtime_error("Error: not a Hex String");
    };
    std::string bytes;
    for (size_t i = 0; i + 1 < scrambled.size(); i += 2)
        bytes += static_cast<char>(digit(scrambled[i]) * 16 + digit(scrambled[i + 1]));
    DES_key_schedule schedule;
    MakeSchedule(passPhrase, schedule);
    std::string clear;
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        DES_cblock in, res;
        for (int k = 0; k < 8; ++k) in[k] = static_cast<unsigned char>(bytes[i + k]);
        DES_ecb_encrypt(&in, &res, &schedule, DES_DECRYPT);
        clear.append(reinterpret_cast<const char*>(res), 8);
    }
    while (!clear.empty() && clear.back() == '\0') clear.pop_back();
    // Each byte is read as a Latin-1 character, matching the low-byte rule of encryption, so clear
    // text up to U+00FF comes back unchanged.
    return Latin1ToUtf8(clear);
}
