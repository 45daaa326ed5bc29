/*
 * Wraps a libcrypto SHA-256 context that Add feeds and Current reads without ending it.
 */
#include "pdf_digest.h"

#include <new>

#include <openssl/evp.h>

struct PdfDigest::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Also runs when the constructor throws after making the state; freeing a null context does
    // nothing.
    ~State() { EVP_MD_CTX_free(context); }
};

PdfDigest::PdfDigest() : state_(std::make_unique<State>())
{
    if (!state_->context || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
}

// Defined here because unique_ptr needs the complete State to delete it.
PdfDigest::~PdfDigest() = default;

void PdfDigest::Add(std::span<const uint8_t> bytes)
{
    if (!bytes.empty()) EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
}

PdfDigest::Value PdfDigest::Current() const
{
    // Finalizing ends a context, so a copy is finalized and the running one can take more bytes.
    State copy;
    unsigned char whole[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!copy.context || EVP_MD_CTX_copy_ex(copy.context, state_->context) != 1 ||
        EVP_DigestFinal_ex(copy.context, whole, &size) != 1)
        throw std::bad_alloc();
    Value value{};
    // Only the first 16 of the 32 digest bytes are kept.
    for (size_t i = 0; i < value.size(); ++i) value[i] = whole[i];
    return value;
}

std::string HexString(const PdfDigest::Value& value)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text = "<";
    for (uint8_t byte : value) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text + ">";
}
