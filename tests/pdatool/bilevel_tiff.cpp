/*
 * Makes one-strip source TIFFs from a computed drawing, and reads TIFF and PNG files back as grids
 * of black pixels or as stored strip bytes, so that results can be compared across formats and
 * compressions. The drawing depends only on position and seed, so equal pages get equal pixels.
 * The readers answer a failure with an empty result or 0, and the two TIFF writers return silently
 * when a file cannot be opened. Two helpers make damaged files: one shortens a strip while copying
 * through libtiff, the other patches the bytes of the directory itself.
 */
#include "bilevel_tiff.h"

#include <png.h>
#include <tiffio.h>

#include <memory>

#include "program_run.h"

namespace {

// unique_ptr does not call its deleter for null, so a failed TIFFOpen needs no guard here. For a
// file being written, the close is also what completes it on disk.
struct Closer {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using Tiff = std::unique_ptr<TIFF, Closer>;

// The first rule that applies decides. With seed 1 the lines are columns 5, 42, 79 and so on, and
// rows 1, 30, 59 and 88.
bool Ink(uint32_t x, uint32_t y, int seed)
{
    if (x % 37 == 5 || y % 29 == static_cast<uint32_t>(seed % 29)) return true;                 // grid lines
    // Cells are 3 pixels wide and 4 high, and the noise never reaches the box. With seed 1, pixel
    // (21, 12) gives 7 + 3 + 1 = 11 and stays blank, while (24, 12) gives 12 and is ink.
    if (x > 20 && x < 60 && y > 10 && y < 40) return (x / 3 + y / 4 + seed) % 2 == 0;          // a checked box
    return ((x * 7919u + y * 104729u + static_cast<uint32_t>(seed) * 31u) >> 3) % 11 == 0;     // noise
}

} // namespace

void WriteSourceTiff(const std::string& path, const SourcePage& page)
{
    Tiff tiff(TIFFOpen(path.c_str(), "w"));
    if (!tiff) return;
    TIFF* t = tiff.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, page.length);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, page.bitsPerSample);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, page.photometric);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // As many rows per strip as the page has puts the whole page into one strip.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, page.length);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The horizontal value alone decides whether both resolutions are written; for the position
    // below, either value being non-zero writes both.
    if (page.xResolution > 0) {
        TIFFSetField(t, TIFFTAG_XRESOLUTION, page.xResolution);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, page.yResolution);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    if (page.xPosition != 0 || page.yPosition != 0) {
        TIFFSetField(t, TIFFTAG_XPOSITION, page.xPosition);
        TIFFSetField(t, TIFFTAG_YPOSITION, page.yPosition);
    }
    if (page.photometric == PHOTOMETRIC_PALETTE) { // entry 0 white, entry 1 black
        // libtiff reads two entries per colour for one bit per sample, so a palette page must keep
        // bitsPerSample at 1.
        uint16_t red[2] = {65535, 0}, green[2] = {65535, 0}, blue[2] = {65535, 0};
        TIFFSetField(t, TIFFTAG_COLORMAP, red, green, blue);
    }
    const bool inkIsOne = page.photometric == PHOTOMETRIC_MINISWHITE || page.photometric == PHOTOMETRIC_PALETTE;
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(t)));
    for (uint32_t y = 0; y < page.length; ++y) {
        // The one-bit branch below only sets bits, so the last line's bits must go first. This
        // also keeps the padding zero: 301 pixels fill 37 bytes and 5 bits, leaving 3 bits over.
        std::fill(row.begin(), row.end(), 0);
        for (uint32_t x = 0; x < page.width; ++x) {
            // The comparison turns the drawing round where ink is stored as 0: a blank pixel then
            // gives false == false, a one. For one-bit pages, x = 10 sets 0x80 >> 2 = 0x20 in byte
            // 1.
            bool one = Ink(x, y, page.seed) == inkIsOne;
            if (page.bitsPerSample == 8) row[x] = one ? 255 : 0;
            else if (one) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
        TIFFWriteScanline(t, row.data(), y, 0);
    }
}

std::vector<std::vector<bool>> BlackPixels(const std::string& path, int directory)
{
    Tiff tiff(TIFFOpen(path.c_str(), "r"));
    if (!tiff || !TIFFSetDirectory(tiff.get(), static_cast<tdir_t>(directory))) return {};
    TIFF* t = tiff.get();
    uint32_t width = 0, length = 0;
    uint16_t photometric = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    // The RGBA reader handles strips, tiles and every compression alike.
    std::vector<uint32_t> rgba(static_cast<size_t>(width) * length);
    // Asking for top-left order makes row 0 the top of the page. The final 0 tells libtiff to
    // carry on past decoding errors.
    if (!TIFFReadRGBAImageOriented(t, width, length, rgba.data(), ORIENTATION_TOPLEFT, 0)) return {};
    std::vector<std::vector<bool>> black(length, std::vector<bool>(width));
    // Black, white and grey have equal red, green and blue, so red alone is enough. Widening y
    // keeps the index of a large page from overflowing 32 bits.
    for (uint32_t y = 0; y < length; ++y)
        for (uint32_t x = 0; x < width; ++x) black[y][x] = TIFFGetR(rgba[size_t{y} * width + x]) < 128;
    return black;
}

std::vector<std::vector<bool>> PngBlackPixels(const std::string& path, uint32_t* width, uint32_t* length)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    // The format must be set between the two read calls: PNG_IMAGE_SIZE depends on it, and libpng
    // converts to it while finishing.
    image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) return {};
    // The size is handed out before the pixels are checked, so it is set even when a grey pixel
    // then makes the result empty.
    if (width) *width = image.width;
    if (length) *length = image.height;
    std::vector<std::vector<bool>> black(image.height, std::vector<bool>(image.width));
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) {
            uint8_t v = grey[size_t{y} * image.width + x];
            if (v != 0 && v != 255) return {};
            black[y][x] = v == 0;
        }
    return black;
}

std::vector<std::vector<uint8_t>> RawStrips(const std::string& path, int directory)
{
    Tiff tiff(TIFFOpen(path.c_str(), "rc")); // the strips as stored, never chopped
    if (!tiff || !TIFFSetDirectory(tiff.get(), static_cast<tdir_t>(directory))) return {};
    std::vector<std::vector<uint8_t>> strips;
    for (uint32_t s = 0; s < TIFFNumberOfStrips(tiff.get()); ++s) {
        uint64_t* counts = nullptr;
        // The array belongs to libtiff and lasts only while the file is open, so it is not freed
        // here.
        TIFFGetField(tiff.get(), TIFFTAG_STRIPBYTECOUNTS, &counts);
        std::vector<uint8_t> bytes(counts ? counts[s] : 0);
        if (TIFFReadRawStrip(tiff.get(), s, bytes.data(), static_cast<tmsize_t>(bytes.size())) < 0) return {};
        strips.push_back(std::move(bytes));
    }
    return strips;
}

int DirectoryCount(const std::string& path)
{
    Tiff tiff(TIFFOpen(path.c_str(), "r"));
    return tiff ? TIFFNumberOfDirectories(tiff.get()) : 0;
}

void CopyWithCutStrip(const std::string& from, const std::string& to, uint32_t cut)
{
    const std::vector<std::vector<uint8_t>> strips = RawStrips(from);
    Tiff in(TIFFOpen(from.c_str(), "rc"));
    Tiff out(TIFFOpen(to.c_str(), "w"));
    if (!in || !out) return;
    // libtiff passes tag values through untyped arguments, so the tags are grouped by the type it
    // expects: 32-bit, 16-bit and float. A tag in the wrong group would be read or written at the
    // wrong width.
    for (ttag_t tag : {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_ROWSPERSTRIP}) {
        uint32_t value = 0;
        TIFFGetField(in.get(), tag, &value);
        TIFFSetField(out.get(), tag, value);
    }
    for (ttag_t tag : {TIFFTAG_BITSPERSAMPLE, TIFFTAG_SAMPLESPERPIXEL, TIFFTAG_COMPRESSION, TIFFTAG_PHOTOMETRIC,
                       TIFFTAG_FILLORDER, TIFFTAG_PLANARCONFIG, TIFFTAG_RESOLUTIONUNIT}) {
        uint16_t value = 0;
        TIFFGetFieldDefaulted(in.get(), tag, &value);
        TIFFSetField(out.get(), tag, value);
    }
    for (ttag_t tag : {TIFFTAG_XRESOLUTION, TIFFTAG_YRESOLUTION}) {
        float value = 0;
        TIFFGetField(in.get(), tag, &value);
        TIFFSetField(out.get(), tag, value);
    }
    for (uint32_t s = 0; s < strips.size(); ++s) {
        // A strip of 100 bytes keeps 33. If cut is beyond the last strip, every strip is copied
        // whole.
        size_t keep = s == cut ? strips[s].size() / 3 : strips[s].size();
        TIFFWriteRawStrip(out.get(), s, const_cast<uint8_t*>(strips[s].data()), static_cast<tmsize_t>(keep));
    }
}

bool SetStripByteCount(const std::string& path, uint64_t count)
{
    constexpr uint64_t kStripByteCounts = 279;
    constexpr uint64_t kLong8 = 16;
    constexpr size_t kEntrySize = 20;
    std::string file = ReadFile(path);
    // Reads a little-endian number: the bytes 17 01 (hex) give 279. Bytes past the end of the file
    // count as zero.
    auto get = [&](size_t at, size_t width) {
        uint64_t value = 0;
        for (size_t i = 0; i < width && at + i < file.size(); ++i)
            value |= uint64_t{static_cast<uint8_t>(file[at + i])} << (8 * i);
        return value;
    };
    if (file.compare(0, 4, std::string("II+\0", 4)) != 0) return false;
    const size_t directory = get(8, 8);
    const size_t entries = get(directory, 8);
    for (size_t e = 0; e < entries; ++e) {
        // The entries follow the 8-byte entry count. With the directory at 16, entry 2 starts at
        // 16 + 8 + 40 = 64 and its value at 76.
        const size_t entry = directory + 8 + e * kEntrySize;
        // Only a count of one is taken, since the number then lies in the entry itself; with more
        // strips the entry holds an offset to a list.
        if (get(entry, 2) != kStripByteCounts || get(entry + 2, 2) != kLong8 || get(entry + 4, 8) != 1) continue;
        for (size_t i = 0; i < 8; ++i) file[entry + 12 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
        WriteFile(path, file);
        return true;
    }
    return false;
}
