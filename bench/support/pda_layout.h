// The bytes of the fax page's PDA file as the driver writes it, laid out in
// memory: the inputs of the read benchmarks, and what the driver's own file
// is checked against before anything is measured.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "page_bytes.h"

namespace pda_layout {
inline constexpr size_t kHeaderBytes = 26;
inline constexpr size_t kLengthDigits = 4;
inline constexpr size_t kLargestChunk = 2048;
inline constexpr uint8_t kEndOfData = 0x0B;
inline constexpr uint8_t kEndOfPage = 0x0C;
inline constexpr int kUnitsPerInch = 1200;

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

// The page header record as page close leaves it, each host call's bytes as
// chunks of at most 2048, then the end-of-data and end-of-page marks.
inline std::vector<uint8_t> PdaFileBytes(const uint8_t* data, size_t size, size_t hostBuffer)
{
    const std::string header = PageHeaderRecord(2, kFaxWidth, kFaxLength, kFaxResolution);
    std::vector<uint8_t> file(header.begin(), header.end());
    for (size_t call = 0; call < size; call += hostBuffer) {
        const size_t callEnd = std::min(size, call + hostBuffer);
        for (size_t done = call; done < callEnd; done += kLargestChunk) {
            const size_t payload = std::min(kLargestChunk, callEnd - done);
            const std::string length = Digits(static_cast<int>(payload), kLengthDigits);
            file.insert(file.end(), length.begin(), length.end());
            file.insert(file.end(), data + done, data + done + payload);
        }
    }
    file.push_back(kEndOfData);
    file.push_back(kEndOfPage);
    return file;
}
} // namespace pda_layout
