#include "tiff_seeds.h"

#include <memory>
#include <vector>

#include <tiffio.h>

namespace {

// One page of a seed: how it is stored and what its tags say.
struct SeedPage {
    uint16_t compression = COMPRESSION_NONE;
    uint32_t group3Options = 0;
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    uint16_t bitsPerSample = 1;
    uint32_t rowsPerStrip = 0; // 0: one strip
    uint32_t tileSize = 0;     // 0: strips
    float resolution = 300;
    uint16_t resolutionUnit = RESUNIT_INCH;
    float position = 0; // in resolution units, both axes; 0 writes no position tags
    uint16_t orientation = ORIENTATION_TOPLEFT;
};

struct Seed {
    const char* name;
    std::vector<SeedPage> pages;
};

constexpr uint32_t kWidth = 45; // rows end inside a byte
constexpr uint32_t kLength = 32;

bool Ink(uint32_t x, uint32_t y) { return x % 9 == 2 || y % 7 == 3 || (x > 10 && x < 20 && y > 5 && y < 15); }

void SetTags(TIFF* t, const SeedPage& p)
{
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kLength);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, p.bitsPerSample);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, p.compression);
    if (p.compression == COMPRESSION_CCITTFAX3) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, p.group3Options);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, p.photometric);
    TIFFSetField(t, TIFFTAG_FILLORDER, p.fillOrder);
    TIFFSetField(t, TIFFTAG_ORIENTATION, p.orientation);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, p.resolution);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, p.resolution);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, p.resolutionUnit);
    if (p.position != 0) {
        TIFFSetField(t, TIFFTAG_XPOSITION, p.position);
        TIFFSetField(t, TIFFTAG_YPOSITION, p.position);
    }
    if (p.tileSize != 0) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, p.tileSize);
        TIFFSetField(t, TIFFTAG_TILELENGTH, p.tileSize);
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.rowsPerStrip ? p.rowsPerStrip : kLength);
    }
}

// The drawing, one sample per byte or packed bits, ink as photometric has it.
std::vector<uint8_t> Pixels(const SeedPage& p, uint32_t rowBytes)
{
    std::vector<uint8_t> pixels(size_t{rowBytes} * kLength, 0);
    const bool inkIsOne = p.photometric == PHOTOMETRIC_MINISWHITE;
    for (uint32_t y = 0; y < kLength; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            if (Ink(x, y) != inkIsOne) continue;
            if (p.bitsPerSample == 8) pixels[y * rowBytes + x] = 0xFF;
            else pixels[y * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    return pixels;
}

bool WritePixels(TIFF* t, const SeedPage& p)
{
    const uint32_t rowBytes = p.bitsPerSample == 8 ? kWidth : (kWidth + 7) / 8;
    std::vector<uint8_t> pixels = Pixels(p, rowBytes);
    if (p.tileSize == 0) {
        for (uint32_t y = 0; y < kLength; ++y)
            if (TIFFWriteScanline(t, pixels.data() + size_t{y} * rowBytes, y, 0) < 0) return false;
        return true;
    }
    const uint32_t tileRowBytes = p.tileSize / 8;
    std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(t)));
    for (uint32_t y = 0; y < kLength; y += p.tileSize)
        for (uint32_t x = 0; x < kWidth; x += p.tileSize) {
            std::fill(tile.begin(), tile.end(), 0);
            for (uint32_t r = 0; r < p.tileSize && y + r < kLength; ++r)
                for (uint32_t b = 0; b < tileRowBytes && x / 8 + b < rowBytes; ++b)
                    tile[r * tileRowBytes + b] = pixels[(y + r) * rowBytes + x / 8 + b];
            if (TIFFWriteTile(t, tile.data(), x, y, 0, 0) < 0) return false;
        }
    return true;
}

bool WriteSeed(const std::filesystem::path& path, const Seed& seed)
{
    std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "w"), TIFFClose);
    if (!tiff) return false;
    for (const SeedPage& page : seed.pages) {
        SetTags(tiff.get(), page);
        if (!WritePixels(tiff.get(), page) || !TIFFWriteDirectory(tiff.get())) return false;
    }
    return true;
}

std::vector<Seed> Seeds()
{
    SeedPage g4{.compression = COMPRESSION_CCITTFAX4, .resolution = 200};
    return {
        {"uncompressed", {SeedPage{}}},
        {"g4_200dpi", {g4}},
        {"g3_1d", {SeedPage{.compression = COMPRESSION_CCITTFAX3, .resolution = 600}}},
        {"g3_2d", {SeedPage{.compression = COMPRESSION_CCITTFAX3, .group3Options = GROUP3OPT_2DENCODING}}},
        {"lsb_first", {SeedPage{.fillOrder = FILLORDER_LSB2MSB}}},
        {"packbits_min_is_black_strips",
         {SeedPage{.compression = COMPRESSION_PACKBITS, .photometric = PHOTOMETRIC_MINISBLACK, .rowsPerStrip = 10}}},
        {"lzw_tiles", {SeedPage{.compression = COMPRESSION_LZW, .tileSize = 16}}},
        {"two_pages_placed", {SeedPage{.position = 0.5f}, SeedPage{.compression = COMPRESSION_CCITTFAX4, .position = 1}}},
        {"centimetres", {SeedPage{.resolution = 118.11f, .resolutionUnit = RESUNIT_CENTIMETER}}},
        {"odd_resolution_turned", {SeedPage{.resolution = 250, .orientation = ORIENTATION_BOTRIGHT}}},
        {"grey", {SeedPage{.bitsPerSample = 8}}},
    };
}

} // namespace

bool WriteTiffSeeds(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return false;
    for (const Seed& seed : Seeds())
        if (!WriteSeed(folder / (std::string(seed.name) + ".tif"), seed)) return false;
    return true;
}
