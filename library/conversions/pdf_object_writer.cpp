/*
 * Turns objects into the bytes of a PDF and keeps count of where each one starts. Text gathers in
 * a pending buffer through Put; Hand passes that buffer, followed by a stream's bytes if there are
 * some, to the digest and the sink in the same order. The running count includes pending bytes, so
 * offsets are right before the sink has received anything. Finish comes last, as it turns the
 * collected offsets into the cross-reference table.
 */
#include "pdf_object_writer.h"

#include <cstdio>

#include "lumpda_status.h"

namespace {

// A binary comment after the version line tells transfer programs the file is binary.
constexpr std::string_view kHeader = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
// Small pieces go to the sink together, at the latest once this many wait.
constexpr size_t kPendingLimit = 1 << 20;
// A cross-reference entry holds an offset of ten digits.
constexpr uint64_t kLargestOffset = 9999999999;

} // namespace

std::string Reference(uint32_t number) { return std::to_string(number) + " 0 R"; }

PdfObjectWriter::PdfObjectWriter(PdfSink& sink, const std::string& outputName) : sink_(sink), outputName_(outputName)
{
    Put(kHeader);
}

uint32_t PdfObjectWriter::Reserve()
{
    // The size after the push is the number, so the first object is 1; number 0 belongs to the
    // table's free entry.
    offsets_.push_back(0);
    return static_cast<uint32_t>(offsets_.size());
}

void PdfObjectWriter::Object(uint32_t number, std::string_view dictionary, std::span<const uint8_t> stream,
                             bool isStream)
{
    // A larger offset would print eleven digits and break the table's entries of fixed length.
    if (written_ > kLargestOffset)
        throw lumpda::Error(ERR_WRITE_FAILED, outputName_, "cannot make the PDF",
                            "it would pass the 10 GB a cross-reference table reaches");
    // Noted before the object's first byte is put. A number that was not reserved makes at()
    // throw.
    offsets_.at(number - 1) = written_;
    Put(std::to_string(number) + " 0 obj\n");
    if (!isStream) {
        Put(dictionary);
        Put("\nendobj\n");
        return;
    }
    // The dictionary ends with ">>": the length goes in before it.
    Put(dictionary.substr(0, dictionary.size() - 2));
    // "<< >>" with nine bytes becomes "<< /Length 9 >>". The newline before endstream is not
    // counted.
    Put("/Length " + std::to_string(stream.size()) + " >>\nstream\n");
    Hand(stream);
    Put("\nendstream\nendobj\n");
}

void PdfObjectWriter::Finish(uint32_t catalog, uint32_t information, const PdfDigest::Value& identifier)
{
    // Taken before Put moves the count on, as startxref must point at the word xref.
    const uint64_t table = written_;
    Put("xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n");
    for (uint64_t offset : offsets_) {
        char entry[24];
        // Each entry has to be exactly 20 bytes, which the space before the newline makes up.
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
        Put(entry);
    }
    const std::string id = HexString(identifier);
    Put("trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " + Reference(catalog) + " /Info " +
        Reference(information) + " /ID [" + id + " " + id + "] >>\nstartxref\n" + std::to_string(table) +
        "\n%%EOF\n");
    // Without this the table and trailer could stay in the pending buffer.
    Hand({});
}

std::vector<uint8_t>& PdfObjectWriter::LentBuffer()
{
    lentLast_ = 1 - lentLast_;
    Lent& lent = lent_[lentLast_];
    // The caller will overwrite this buffer, so the digest must first be done with the bytes it
    // last held.
    digest_.AwaitThrough(lent.hashedBy);
    return lent.bytes;
}

bool PdfObjectWriter::IsLent(std::span<const uint8_t> stream) const
{
    // Only the buffer lent last counts; a stream lying anywhere else is copied for the digest.
    const std::vector<uint8_t>& lent = lent_[lentLast_].bytes;
    return !stream.empty() && stream.data() >= lent.data() && stream.data() + stream.size() <= lent.data() + lent.size();
}

void PdfObjectWriter::Put(std::string_view text)
{
    pending_.append(text);
    written_ += text.size();
    if (pending_.size() >= kPendingLimit) Hand({});
}

void PdfObjectWriter::Hand(std::span<const uint8_t> stream)
{
    // To the digest first, which hashes them while the sink writes them.
    if (IsLent(stream)) {
        lent_[lentLast_].hashedBy = digest_.Add(pending_, stream);
    } else {
        std::string copy = pending_;
        copy.append(stream.begin(), stream.end());
        digest_.Add(std::move(copy));
    }
    sink_.Write({reinterpret_cast<const uint8_t*>(pending_.data()), pending_.size()}, stream);
    // Put has already counted the pending bytes, so only the stream's are added.
    written_ += stream.size();
    pending_.clear();
}
