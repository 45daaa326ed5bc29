#include "page_decoding.h"

#include "tiff_page_writer.h"

std::string DecodePage(const PageImage& page, Bitmap& bitmap)
{
    // The page is wrapped as a one-strip TIFF in memory, and libtiff decodes that.
    std::vector<uint8_t> file;
    {
        TiffHandle tiff = OpenTiffInMemory(file, "w");
        if (!tiff) return "cannot start a decoder";
        if (std::string problem = WriteTiffPage(tiff.get(), page); !problem.empty()) return problem;
    }
    TiffHandle tiff = OpenTiffInMemory(file, "r");
    if (!tiff) return "cannot start a decoder (" + TakeTiffError() + ")";
    std::string problem = DecodeBitmap(tiff.get(), bitmap);
    return problem.empty() ? "" : "the page data does not decode: " + problem;
}
