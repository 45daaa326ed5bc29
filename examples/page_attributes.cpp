// Prints the attributes of a PDA document's page: page_attributes FILE-OR-URL
#include <cstdio>
#include <lumpda.hpp>

int main(int argc, char** argv)
{
    // Exit codes: 2 for wrong usage, 1 for a document that cannot be read, 0 once the attributes
    // are printed.
    if (argc != 2) {
        std::fprintf(stderr, "usage: page_attributes FILE-OR-URL\n");
        return 2;
    }
    try {
        lumpda::Document document(argv[1]);
        const lumpda::PageAttributes& page = document.attributes();
        std::printf("compression  %s\n", lumpda::CompressionName(page.compression));
        std::printf("size         %d x %d pixels\n", page.width, page.length);
        // Resolutions are 1200 dpi over a whole divisor, so a divisor of 4 prints as 300 dpi (1200
        // / 4).
        std::printf("resolution   %g dpi (1200 / %d)\n", page.resolution.dpi(), page.resolution.divisor());
        std::printf("position     %d, %d pixels\n", page.xPosition, page.yPosition);
        std::printf("fill order   %d\n", page.fillOrder);
        // The cast gives %llu exactly the type it demands, whatever integer type dataSize returns.
        std::printf("data         %llu bytes\n", static_cast<unsigned long long>(document.dataSize()));
        return 0;
    } catch (const lumpda::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
