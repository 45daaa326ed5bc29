// Builders of PDA file bytes for tests, each named for what it builds, so that
// a fixture reads as the file it stands for:
//   Bytes file = Cat({HeaderRecord(PageHeaderFields{}), Chunk(Payload(100)), EndMarks()});
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace PdaBytes {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kEndOfData = 0x0B;
constexpr uint8_t kEndOfPage = 0x0C;

// The fields of a page header record as stored: units of 1/1200 inch.
struct PageHeaderFields {
    int type = 0; // compression index digit
    int xUnits = 0, yUnits = 0, widthUnits = 10240, lengthUnits = 0;
    int divisor = 4;
    int fillDigit = 0;
};

Bytes Text(const std::string& text);                  // the characters as they are
Bytes Cat(std::initializer_list<Bytes> parts);
Bytes HeaderRecord(const PageHeaderFields& fields);   // the 26-byte layout the writer makes
Bytes LongHeaderRecord(const PageHeaderFields& fields, int digits); // 25 digits or more
Bytes Digits(int value, int width);                   // zero-padded decimal
Bytes Field(const Bytes& payload);                    // ',' + 4-digit length + payload
Bytes Chunk(const Bytes& payload);                    // 4-digit length + payload
Bytes Chunks(const Bytes& data, size_t chunkSize);    // data cut into chunks of chunkSize
Bytes EndOfData();                                    // 0x0B
Bytes EndMarks();                                     // 0x0B 0x0C
Bytes Payload(size_t size, uint32_t seed = 1);        // pseudo-random bytes, the same for a seed

// Parses the chunks starting at offset until the end-of-data mark: the
// payload sizes in order; *end receives the offset of the mark. Stops at the
// first thing that is not a chunk (the sizes so far are returned, *end -1).
std::vector<size_t> ChunkSizes(const Bytes& file, size_t offset, long* end);

} // namespace PdaBytes
