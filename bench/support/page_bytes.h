// Page data for the benchmarks: stand-ins for compressed fax bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The attributes every benchmark page carries: a CCITT Group 4 fax page of
// 1728 by 2200 pixels at 200 dots per inch.
inline constexpr int32_t kFaxWidth = 1728;
inline constexpr int32_t kFaxLength = 2200;
inline constexpr int32_t kFaxResolution = 200;
inline constexpr int32_t kFaxCompressionG4 = 4;

// About what one such page compresses to.
inline constexpr size_t kTypicalFaxPageBytes = 50 * 1024;

// Deterministic bytes that cover every value, the framing marks included.
inline std::vector<uint8_t> MakePageBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = 0x9E3779B9u;
    for (auto& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<uint8_t>(state);
    }
    return bytes;
}
