// The bytes of a PDF file as a sequence of numbered objects, written as they
// come: each object's offset is noted for the cross-reference table that
// ends the file, and nothing else of it is kept.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf_digest.h"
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
    // The digest of every byte written so far.
    PdfDigest::Value Digest() const { return digest_.Current(); }
    // Writes the cross-reference table and the trailer, which names the
    // catalog, the document information and the file identifier, and hands
    // the last bytes to the sink.
    void Finish(uint32_t catalog, uint32_t information, const PdfDigest::Value& identifier);

private:
    void Put(std::string_view text);
    void Hand(std::span<const uint8_t> stream);

    PdfSink& sink_;
    const std::string& outputName_;
    std::string pending_;           // small pieces not yet handed to the sink
    uint64_t written_ = 0;          // bytes so far, handed or pending
    std::vector<uint64_t> offsets_; // by object number less 1; 0 until written
    PdfDigest digest_;
};

// "N 0 R", a reference to object N.
std::string Reference(uint32_t number);
