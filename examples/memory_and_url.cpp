// Reads one PDA document from bytes in memory and another from a URL, and
// says whether their pages are the same: memory_and_url FILE URL
#include <cstdio>
#include <fstream>
#include <iterator>
#include <lumpda.hpp>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: memory_and_url FILE URL\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    try {
        lumpda::Document held = lumpda::Document::FromMemory(bytes, argv[1]);
        lumpda::Document remote(argv[2]); // http:, https: or ftp:, read through the local cache
        // The data in pieces, as a reader that cannot hold the page would take it.
        std::vector<uint8_t> piece(4096);
        size_t total = 0;
        while (size_t got = remote.Read(piece)) total += got;
        bool same = held.attributes() == remote.attributes() && held.ReadData() == remote.ReadData();
        std::printf("%zu bytes by URL, %s\n", total, same ? "the same page" : "different pages");
        // A document made in memory reads back like any other.
        std::vector<uint8_t> copy = lumpda::WritePageToMemory(held.attributes(), held.ReadData());
        lumpda::Document copied = lumpda::Document::FromMemory(copy);
        std::printf("a copy in memory of %zu bytes, %d x %d pixels\n", copy.size(), copied.attributes().width,
                    copied.attributes().length);
        return same ? 0 : 1;
    } catch (const lumpda::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
