/*
 * Turns page attributes and already coded bytes into one TIFF directory, handing the data to
 * libtiff raw so that nothing is decoded or coded again. WriteTiffPage asks TiffPageRefusal first,
 * then sets the tags, writes strip 0 and ends the directory. The tags must match the bytes, since
 * they alone tell a reader how to decode them.
 */
#include "tiff_page_writer.h"

namespace {

// For example, 300 pixels at 600 dots per inch give 0.5. A resolution of 0 or less sets no tag,
// which also keeps the division from zero.
void SetPosition(TIFF* tiff, ttag_t tag, int32_t pixels, double resolution)
{
    // TIFF keeps positions in resolution units; absent means the page's edge.
    if (pixels != 0 && resolution > 0) TIFFSetField(tiff, tag, static_cast<float>(pixels / resolution));
}

} // namespace

std::string TiffPageRefusal(const lumpda::PageAttributes& a)
{
    using lumpda::Compression;
    if (a.width <= 0 || a.length <= 0) return "the page is empty";
    if (a.compression != Compression::None && a.compression != Compression::Group3 &&
        a.compression != Compression::Group4)
        return "the page has compression " + std::to_string(static_cast<int32_t>(a.compression)) +
               ", which TIFF cannot carry here";
    return "";
}

std::string WriteTiffPage(TIFF* tiff, const lumpda::PageAttributes& a, std::span<const uint8_t> data)
{
    using lumpda::Compression;
    if (std::string refusal = TiffPageRefusal(a); !refusal.empty()) return refusal;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(a.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(a.length));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    // The enum's number goes into the tag as it stands, so the values the refusal lets through
    // must be TIFF compression codes.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, static_cast<uint16_t>(a.compression));
    if (a.compression == Compression::Group3) TIFFSetField(tiff, TIFFTAG_GROUP3OPTIONS, 0); // 1-D coding
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT); // a PDA page's rows run top down
    // Any value but LSB2MSB, an unset 0 included, is written as MSB2LSB.
    TIFFSetField(tiff, TIFFTAG_FILLORDER, a.fillOrder == FILLORDER_LSB2MSB ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(a.length));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const double dpi = a.resolution.dpi();
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(dpi));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(dpi));
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    SetPosition(tiff, TIFFTAG_XPOSITION, a.xPosition, dpi);
    SetPosition(tiff, TIFFTAG_YPOSITION, a.yPosition, dpi);
    // libtiff's raw write takes a buffer it does not change.
    void* bytes = const_cast<uint8_t*>(data.data());
    // The directory is written only if the strip was.
    if (TIFFWriteRawStrip(tiff, 0, bytes, static_cast<tmsize_t>(data.size())) < 0 || !TIFFWriteDirectory(tiff))
        return "cannot write the TIFF page (" + TakeTiffError(tiff) + ")";
    return "";
}
