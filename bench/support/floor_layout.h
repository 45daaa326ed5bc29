// The fax page's file laid out with the calls the format dictates, over any
// port that moves bytes (a file descriptor, a stream table): the floors that
// the driver is measured against. A port has
//   bool Write(const void*, size_t)   all bytes written
//   bool Read(void*, size_t)          exactly that many bytes read
//   bool Seek(int64_t, From)          moved to that offset from the start or the end
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "page_bytes.h"

namespace floor_layout {
inline constexpr size_t kHeaderBytes = 26;
inline constexpr size_t kLengthDigits = 4;
inline constexpr size_t kLargestChunk = 2048;
inline constexpr uint8_t kEndOfData = 0x0B;
inline constexpr uint8_t kEndOfPage = 0x0C;
inline constexpr int kUnitsPerInch = 1200;

enum class From { start, end };

// The digits of value, zero-padded to width.
inline std::string Digits(int value, size_t width)
{
    std::string text(width, '0');
    for (size_t i = width; i-- > 0; value /= 10) text[i] = static_cast<char>('0' + value % 10);
    return text;
}

// Compression index, four placements in 1/1200 inch, a zero, the divisor and
// the fill-order digit, then the line feed.
inline std::string PageHeaderRecord(int compressionIndex, int width, int length, int dotsPerInch)
{
    const int divisor = kUnitsPerInch / dotsPerInch;
    return Digits(compressionIndex, 1) + Digits(0, 5) + Digits(0, 5) + Digits(width * divisor, 5) +
           Digits(length * divisor, 5) + "0" + Digits(divisor, 2) + "0\n";
}

// What page open writes before the host has described the page, and what page
// close puts in its place once the host has.
inline const std::string kFirstHeader = PageHeaderRecord(0, 2560, 0, 300);
inline const std::string kFaxHeader = PageHeaderRecord(2, kFaxWidth, kFaxLength, kFaxResolution);

template <typename Port>
bool WriteChunks(Port& port, const uint8_t* data, size_t count)
{
    for (size_t done = 0; done < count;) {
        const size_t payload = std::min(kLargestChunk, count - done);
        const std::string length = Digits(static_cast<int>(payload), kLengthDigits);
        if (!port.Write(length.data(), kLengthDigits) || !port.Write(data + done, payload)) return false;
        done += payload;
    }
    return true;
}

// The first page header record, each host call's bytes as chunks, the two
// marks, and the final page header record in place: the driver's file.
template <typename Port>
bool WritePageFile(Port& port, const uint8_t* data, size_t size, size_t hostBuffer)
{
    if (!port.Write(kFirstHeader.data(), kHeaderBytes)) return false;
    for (size_t done = 0; done < size; done += std::min(hostBuffer, size - done))
        if (!WriteChunks(port, data + done, std::min(hostBuffer, size - done))) return false;
    const uint8_t marks[2] = {kEndOfData, kEndOfPage};
    return port.Write(marks, sizeof marks) && port.Seek(0, From::start) && port.Write(kFaxHeader.data(), kHeaderBytes);
}

// The next chunk's payload length, or atEnd at the end-of-data mark. False
// when the stream ends early.
template <typename Port>
bool ReadChunkLength(Port& port, size_t* length, bool* atEnd)
{
    uint8_t digits[kLengthDigits];
    if (!port.Read(digits, 1)) return false;
    *atEnd = digits[0] == kEndOfData;
    if (*atEnd) return true;
    if (!port.Read(digits + 1, kLengthDigits - 1)) return false;
    *length = 0;
    for (uint8_t digit : digits) *length = *length * 10 + (digit - '0');
    return true;
}

// The page header record as a document open reads it: one byte per call (the
// scan reads type bytes and digit runs so), then the open's two seeks, to the
// end for the stream's length and back to the data.
template <typename Port>
bool ReadPageHeader(Port& port)
{
    char byte = 0;
    for (size_t i = 0; i < kHeaderBytes; ++i)
        if (!port.Read(&byte, 1)) return false;
    return byte == '\n' && port.Seek(0, From::end) && port.Seek(kHeaderBytes, From::start);
}

// The page header record as ReadPageHeader reads it, then per chunk one byte,
// three bytes and the payload, the payload in pieces that fit what is left of
// the host buffer. With copy, appends every payload byte to it.
template <typename Port>
bool ReadPageFile(Port& port, uint8_t* buffer, size_t hostBuffer, std::vector<uint8_t>* copy)
{
    if (!ReadPageHeader(port)) return false;
    size_t chunkLeft = 0, filled = 0;
    for (bool atEnd = false;;) {
        if (chunkLeft == 0) {
            if (!ReadChunkLength(port, &chunkLeft, &atEnd)) return false;
            if (atEnd) break;
        }
        const size_t piece = std::min(chunkLeft, hostBuffer - filled);
        if (!port.Read(buffer + filled, piece)) return false;
        chunkLeft -= piece;
        filled += piece;
        if (filled == hostBuffer) {
            if (copy) copy->insert(copy->end(), buffer, buffer + filled);
            filled = 0;
        }
    }
    if (copy) copy->insert(copy->end(), buffer, buffer + filled);
    return true;
}
} // namespace floor_layout
