/*
 * Collects the tags of the current directory into one plain struct, so that later decisions need
 * no libtiff calls. A tag the file lacks takes libtiff's default or keeps the struct's initial
 * value, and flags record whether photometric and resolution were really there. BilevelPhotometric
 * reduces a black and white palette to one of the two plain interpretations; the row decoder calls
 * it too, so both read the same image alike.
 */
#include "tiff_facts.h"

TiffFacts ReadTiffFacts(TIFF* tiff)
{
    TiffFacts f;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &f.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &f.length);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &f.bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &f.samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &f.compression);
    // Asked for without a default, so that a missing tag can be told from a stored one.
    f.hasPhotometric = TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &f.photometric) == 1;
    if (f.hasPhotometric) f.photometric = BilevelPhotometric(tiff);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_FILLORDER, &f.fillOrder);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &f.orientation);
    // libtiff knows each of these option tags only while the matching codec is in use.
    if (f.compression == COMPRESSION_CCITTFAX3) TIFFGetField(tiff, TIFFTAG_GROUP3OPTIONS, &f.group3Options);
    if (f.compression == COMPRESSION_CCITTFAX4) TIFFGetField(tiff, TIFFTAG_GROUP4OPTIONS, &f.group4Options);
    f.tiled = TIFFIsTiled(tiff) != 0;
    f.strips = f.tiled ? 0 : TIFFNumberOfStrips(tiff);
    // Both directions are needed: a file with only an x resolution counts as having none.
    f.hasResolution = TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &f.xResolution) == 1 &&
                      TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &f.yResolution) == 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &f.resolutionUnit);
    TIFFGetField(tiff, TIFFTAG_XPOSITION, &f.xPosition);
    TIFFGetField(tiff, TIFFTAG_YPOSITION, &f.yPosition);
    return f;
}

namespace {

enum class Colour { Black, White, Other };

// Palette entries are 16 bits a channel; some writers put 8-bit values there.
Colour ColourOf(uint16_t red, uint16_t green, uint16_t blue)
{
    // Equal channels from this value up count as white, so both 255 and 65535 do, while 254 is
    // Other.
    constexpr uint16_t kEightBitWhite = 255;
    if (red == 0 && green == 0 && blue == 0) return Colour::Black;
    if (red == green && green == blue && red >= kEightBitWhite) return Colour::White;
    return Colour::Other;
}

} // namespace

uint16_t BilevelPhotometric(TIFF* tiff)
{
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    uint16_t bits = 1;
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    uint16_t* red = nullptr;
    uint16_t* green = nullptr;
    uint16_t* blue = nullptr;
    // One bit a sample means two palette entries, so indexes 0 and 1 exist below. The arrays
    // belong to libtiff and are not freed here.
    if (photometric != PHOTOMETRIC_PALETTE || bits != 1 || !TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue))
        return photometric;
    const Colour first = ColourOf(red[0], green[0], blue[0]);
    const Colour second = ColourOf(red[1], green[1], blue[1]);
    // The first entry is the colour of a 0 bit: white there means the smallest value is white.
    if (first == Colour::White && second == Colour::Black) return PHOTOMETRIC_MINISWHITE;
    if (first == Colour::Black && second == Colour::White) return PHOTOMETRIC_MINISBLACK;
    // A palette with another colour, or with the same one twice, stays a palette.
    return photometric;
}
