/*
 * Hashes the text in one libcrypto call, then spells each digest byte as two digits, high half
 * first: 0xa7 becomes "a7", so the 32 bytes give 64 digits.
 */
#include "sha256.h"

#include <openssl/evp.h>

#include <new>

namespace lumnet {

std::string Sha256Hex(std::string_view text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Fails only when libcrypto cannot allocate its context.
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0xf]);
    }
    return hex;
}

} // namespace lumnet
