// The bytes of a PDF file as a sequence of numbered objects, written as they
// come: each object's offset is noted for the cross-reference table that
// ends the file, and nothing else of it is kept. Every byte goes into the
// file's digest, taken on a thread of its own (BackgroundDigest); a stream
// whose bytes lie in a buffer the writer lent out is hashed where it lies,
// any other is copied for the digest.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf_background_digest.h"
#include "pdf_writer.h"

class PdfObjectWriter {
public:
    // Writes the file's header to the sink.
    PdfObjectWriter(PdfSink& sink, const std::string& outputName);

    // A number for an object to be written later (objects may refer to it before).
    uint32_t Reserve();
    // Writes object `number` whole: its text ("<< ... >>"), or with `stream`
    // a dictionary whose stream holds those bytes (the dictionary's /Length
    // is added). The stream bytes go to the sink as they are, uncopied.
    void Object(uint32_t number, std::string_view dictionary, std::span<const uint8_t> stream = {}, bool isStream = false);
    // A buffer for a stream's bytes, which Object then hashes where they lie:
    // one of two, lent in turn, each with its room kept, so that one stream
    // is hashed while the next is made. It lasts until the call after next.
    std::vector<uint8_t>& LentBuffer();
    // The digest of every byte written so far.
    PdfDigest::Value Digest() { return digest_.Current(); }
    // Writes the cross-reference table and the trailer, which names the
    // catalog, the document information and the file identifier, and hands
    // the last bytes to the sink.
    void Finish(uint32_t catalog, uint32_t information, const PdfDigest::Value& identifier);

private:
    void Put(std::string_view text);
    void Hand(std::span<const uint8_t> stream);
    bool IsLent(std::span<const uint8_t> stream) const;

    PdfSink& sink_;
    const std::string& outputName_;
    std::string pending_;           // small pieces not yet handed to the sink
    uint64_t written_ = 0;          // bytes so far, handed or pending
    std::vector<uint64_t> offsets_; // by object number less 1; 0 until written
    struct Lent {
        std::vector<uint8_t> bytes;
        BackgroundDigest::Mark hashedBy = 0; // the mark after its bytes were handed
    };
    std::array<Lent, 2> lent_;
    size_t lentLast_ = 1;
    BackgroundDigest digest_; // after the buffers: it stops before they go
};

// "N 0 R", a reference to object N.
std::string Reference(uint32_t number);
