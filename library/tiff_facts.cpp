/*
 * Gathers the current directory's tags into one struct. Tags with a libtiff default are read
 * through the defaulted call; the others leave the struct's initial value when absent, and a flag
 * records whether the photometric tag and the resolution were there.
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
    f.hasPhotometric = TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &f.photometric) == 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_FILLORDER, &f.fillOrder);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &f.orientation);
    // libtiff defines each options tag only for its own codec, so it is asked for only under that
    // compression.
    if (f.compression == COMPRESSION_CCITTFAX3) TIFFGetField(tiff, TIFFTAG_GROUP3OPTIONS, &f.group3Options);
    if (f.compression == COMPRESSION_CCITTFAX4) TIFFGetField(tiff, TIFFTAG_GROUP4OPTIONS, &f.group4Options);
    f.tiled = TIFFIsTiled(tiff) != 0;
    f.strips = f.tiled ? 0 : TIFFNumberOfStrips(tiff);
    // Counts only when both axes are present; a missing x skips reading y.
    f.hasResolution = TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &f.xResolution) == 1 &&
                      TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &f.yResolution) == 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &f.resolutionUnit);
    TIFFGetField(tiff, TIFFTAG_XPOSITION, &f.xPosition);
    TIFFGetField(tiff, TIFFTAG_YPOSITION, &f.yPosition);
    return f;
}
