// Writes the first page of a bilevel TIFF as a Group 4 PDA page at a chosen
// resolution: tiff_to_g4_page IN.tif OUT.pda DPI
#include <cstdio>
#include <cstdlib>
#include <lumpda.hpp>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: tiff_to_g4_page IN.tif OUT.pda DPI\n");
        return 2;
    }
    try {
        // The TIFF's strip, as it is where a PDA page can hold it.
        lumpda::Page page = lumpda::ImportTiff(argv[1], lumpda::Fit::Nearest).at(0).page;
        if (page.attributes.compression != lumpda::Compression::Group4) {
            lumpda::Bitmap pixels = lumpda::DecodePage(page.attributes, page.data);
            page.attributes = lumpda::AttributesFor(pixels);
            page.data = lumpda::EncodeGroup4(pixels);
        }
        // Refuses a resolution the format cannot hold exactly, such as 250.
        page.attributes.resolution = lumpda::Dpi(std::atof(argv[3]));
        lumpda::WritePage(argv[2], page);
        std::printf("%s: %d x %d pixels at %g dpi, %zu bytes of Group 4\n", argv[2], page.attributes.width,
                    page.attributes.length, page.attributes.resolution.dpi(), page.data.size());
        return 0;
    } catch (const lumpda::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
