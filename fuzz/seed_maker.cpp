// Writes the seed corpora of the fuzzers: small valid inputs of each kind,
// from which the fuzzers start.
//   seed_maker <folder>   makes <folder>/document/, <folder>/tags/ and <folder>/from_tiff/
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tiff_seeds.h"

namespace {

using Bytes = std::string;

// Chunks appends this mark even to an empty list of chunks, while the end-of-page mark is added by
// each seed itself.
constexpr char kEndOfData = 0x0B;
constexpr char kEndOfPage = 0x0C;
// Buffer size selectors of the document check, one of each kind of size.
const Bytes kReadSizeSelectors = {1, 8, 10, 14};

// Repeatable filler beginning 7, 138, 13. As 131 is odd, any 256 bytes in a row hold every byte
// value once, including those of the two marks, so a reader must go by the chunk length rather
// than search for a mark.
Bytes Payload(size_t size)
{
    Bytes bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return bytes;
}

// Puts the length in front as four decimal digits, so 100 bytes start with "0100". The payload
// must not exceed 9999 bytes: a fifth digit would be cut off and the length would be wrong.
Bytes Chunk(const Bytes& payload)
{
    char length[5];
    std::snprintf(length, sizeof length, "%04zu", payload.size());
    return length + payload;
}

// Sizes {2048, 952} give 4 + 2048 + 4 + 952 bytes and the mark, 3009 in all. A size of 0 still
// yields a chunk, "0000" with no payload.
Bytes Chunks(const std::vector<size_t>& sizes)
{
    Bytes bytes;
    for (size_t size : sizes) bytes += Chunk(Payload(size));
    return bytes + kEndOfData;
}

// The 24 digits of a page header record as the driver writes it, and its line feed.
Bytes HeaderRecord(char type, const char* digits) { return type + Bytes(digits) + "\n"; }

// Type, 24 digits and line feed make 26 bytes, the record size that the tag check expects.
const Bytes kHeader300 = HeaderRecord('0', "000000000010240000000040");
const Bytes kHeaderG4 = HeaderRecord('2', "000000000010368132000060");

// The name becomes the file name, so it must be unique within its list or a later seed overwrites
// an earlier one.
struct Seed {
    const char* name;
    Bytes bytes;
};

// Mixes ordinary pages with unusual layouts, such as an empty digit run or other records before
// the header. The bytes here lack the read-size selectors, which WriteSeeds puts in front.
std::vector<Seed> DocumentSeeds()
{
    return {
        {"written_page", kHeader300 + Chunks({100}) + kEndOfPage},
        {"g4_two_chunks", kHeaderG4 + Chunks({2048, 952}) + kEndOfPage},
        {"empty_digit_run", "0\n" + Chunks({5}) + kEndOfPage},
        {"no_data", kHeader300 + kEndOfData + kEndOfPage},
        {"skipped_record_first", "3\n" + Chunks({5}) + kHeader300 + Chunks({10}) + kEndOfPage},
        {"zp_record_first", "A,0002ZP\n" + Chunks({3}) + kHeader300 + Chunks({7}) + kEndOfPage},
        {"header_with_fields", "1000000000010240000000040,0003abc,0000\n" + Chunks({20}) + kEndOfPage},
        {"long_layout", HeaderRecord('1', "0000000000102400000000041999") + Chunks({30}) + kEndOfPage},
        {"chunk_9999_and_0000", kHeader300 + Chunks({9999, 0, 1}) + kEndOfPage},
        {"page_end_only", Bytes(1, kEndOfPage)},
    };
}

// Appends the low `width` bytes, lowest first: 1728 (0x06C0) in 4 bytes becomes C0 06 00 00.
void PutLittleEndian(Bytes& bytes, uint32_t value, size_t width)
{
    for (size_t i = 0; i < width; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The field order matters twice: TagSeeds fills it by position, and it mirrors the order in which
// TagInput writes.
struct TagSeed {
    uint8_t which;
    uint8_t writeSize;
    int32_t compression, xPosition, yPosition, width, length;
    uint16_t fillOrder;
    uint32_t xNumerator, xDenominator, yNumerator, yDenominator;
    size_t dataSize;
};

// Must match ParseInput in the tag check byte for byte: 2 selector bytes, five 4-byte values, a
// 2-byte fill order and four 4-byte resolution parts, 40 bytes in all, then the page data.
Bytes TagInput(const TagSeed& s)
{
    Bytes bytes{static_cast<char>(s.which), static_cast<char>(s.writeSize)};
    for (int32_t value : {s.compression, s.xPosition, s.yPosition, s.width, s.length})
        PutLittleEndian(bytes, static_cast<uint32_t>(value), 4);
    PutLittleEndian(bytes, s.fillOrder, 2);
    for (uint32_t value : {s.xNumerator, s.xDenominator, s.yNumerator, s.yDenominator}) PutLittleEndian(bytes, value, 4);
    return bytes + Payload(s.dataSize);
}

// The first number is the attribute mask and the second an index into the tag check's write sizes,
// not a size: 2 selects 100 bytes. A mask of 0x40 sets the x resolution alone, and 0 leaves every
// default in place whatever values follow.
std::vector<Seed> TagSeeds()
{
    return {
        {"defaults_untouched", TagInput({0x00, 2, 1, 0, 0, 2560, 0, 1, 300, 1, 300, 1, 100})},
        {"g4_page_200dpi", TagInput({0xFF, 7, 4, 0, 0, 1728, 2200, 1, 200, 1, 200, 1, 3000})},
        {"g3_600_over_2", TagInput({0xFF, 3, 3, 12, 34, 2000, 100, 2, 600, 2, 600, 2, 2049})},
        {"width_overflow", TagInput({0x08, 4, 1, 0, 0, 25000, 0, 1, 300, 1, 300, 1, 10})},
        {"length_only", TagInput({0x10, 5, 1, 0, 0, 2560, 100, 1, 300, 1, 300, 1, 0})},
        {"resolution_1200", TagInput({0x40, 6, 1, 0, 0, 2560, 0, 1, 1200, 1, 300, 1, 1})},
    };
}

// Stops at the first file that fails, leaving those already written. An existing folder is fine,
// and existing files are replaced.
bool WriteSeeds(const std::filesystem::path& folder, const std::vector<Seed>& seeds, const Bytes& prefix)
{
    std::filesystem::create_directories(folder);
    for (const Seed& seed : seeds) {
        std::ofstream out(folder / seed.name, std::ios::binary | std::ios::trunc);
        out << prefix << seed.bytes;
        if (!out) return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: seed_maker <folder>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    // Tag seeds need no prefix because TagInput already builds the whole input. The first failure
    // skips the remaining folders.
    bool written = WriteSeeds(root / "document", DocumentSeeds(), kReadSizeSelectors) &&
                   WriteSeeds(root / "tags", TagSeeds(), "") && WriteTiffSeeds(root / "from_tiff");
    if (!written) std::fprintf(stderr, "seed_maker: cannot write the seeds under %s\n", argv[1]);
    return written ? 0 : 1;
}
