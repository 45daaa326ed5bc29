/*
 * Builds PDA fixtures as byte vectors joined from small pieces, and parses a run of chunks back
 * into its sizes. Numbers go through one zero-padded decimal formatter, on which the records,
 * fields and chunks rest. ChunkSizes reads the same four-digit lengths that Chunk writes, so a
 * test can check how data was cut.
 */
#include "pda_bytes.h"

#include <cstdio>

namespace PdaBytes {

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The width is a minimum: 42 at width 5 gives 00042, but 12345 at width 4 keeps its five digits,
// so a payload for Field or Chunk must stay within 9999 bytes.
Bytes Digits(int value, int width)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return Text(text);
}

Bytes HeaderRecord(const PageHeaderFields& f)
{
    return Cat({Digits(f.type, 1), Digits(f.xUnits, 5), Digits(f.yUnits, 5), Digits(f.widthUnits, 5),
                Digits(f.lengthUnits, 5), Text("0"), Digits(f.divisor, 2), Digits(f.fillDigit, 1), Text("\n")});
}

Bytes LongHeaderRecord(const PageHeaderFields& f, int digits)
{
    Bytes record = Cat({Digits(f.type, 1), Digits(f.xUnits, 5), Digits(f.yUnits, 5), Digits(f.widthUnits, 5),
                        Digits(f.lengthUnits, 5), Text("00"), Digits(f.divisor, 2), Digits(f.fillDigit, 1)});
    record.insert(record.end(), static_cast<size_t>(digits - 25), '7');
    record.push_back('\n');
    return record;
}

Bytes Field(const Bytes& payload) { return Cat({Text(","), Digits(static_cast<int>(payload.size()), 4), payload}); }
Bytes Chunk(const Bytes& payload) { return Cat({Digits(static_cast<int>(payload.size()), 4), payload}); }

Bytes Chunks(const Bytes& data, size_t chunkSize)
{
    Bytes all;
    // 2500 bytes at chunkSize 1000 give chunks of 1000, 1000 and 500. chunkSize must be above 0,
    // or the loop can't advance.
    for (size_t at = 0; at < data.size(); at += chunkSize) {
        size_t n = std::min(chunkSize, data.size() - at);
        Bytes chunk = Chunk(Bytes(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n)));
        all.insert(all.end(), chunk.begin(), chunk.end());
    }
    return all;
}

Bytes EndOfData() { return {kEndOfData}; }
Bytes EndMarks() { return {kEndOfData, kEndOfPage}; }

Bytes Payload(size_t size, uint32_t seed)
{
    Bytes bytes(size);
    uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat in short cycles.
        byte = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

std::vector<size_t> ChunkSizes(const Bytes& file, size_t offset, long* end)
{
    std::vector<size_t> sizes;
    *end = -1;
    while (offset < file.size()) {
        // The mark is not a digit, so it can't be taken for a length. For 0003abc and then the
        // mark, the sizes are {3} and *end is 7.
        if (file[offset] == kEndOfData) {
            *end = static_cast<long>(offset);
            break;
        }
        if (offset + 4 > file.size()) break;
        size_t n = 0;
        for (size_t i = 0; i < 4; ++i) {
            uint8_t digit = file[offset + i];
            if (digit < '0' || digit > '9') return sizes;
            n = n * 10 + (digit - '0');
        }
        sizes.push_back(n);
        offset += 4 + n;
    }
    return sizes;
}

} // namespace PdaBytes
