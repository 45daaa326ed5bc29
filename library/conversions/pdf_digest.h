// A running SHA-256 digest (libcrypto), for a PDF's file identifier: the
// same bytes give the same identifier.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

class PdfDigest {
public:
    using Value = std::array<uint8_t, 16>; // a PDF identifier's 16 bytes: the digest's first half

    PdfDigest();
    ~PdfDigest();
    PdfDigest(const PdfDigest&) = delete;
    PdfDigest& operator=(const PdfDigest&) = delete;

    void Add(std::span<const uint8_t> bytes);
    // The digest of what was added so far; more may be added after.
    Value Current() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The value as PDF hexadecimal string text: "<0a1b...>".
std::string HexString(const PdfDigest::Value& value);
