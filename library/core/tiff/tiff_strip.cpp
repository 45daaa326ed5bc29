#include "tiff_strip.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool StripLocation(TIFF* tiff, uint64_t& offset, uint64_t& count)
{
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    if (TIFFNumberOfStrips(tiff) < 1 || !TIFFGetField(tiff, TIFFTAG_STRIPOFFSETS, &offsets) ||
        !TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &counts) || !offsets || !counts)
        return false;
    offset = offsets[0];
    count = counts[0];
    return true;
}

std::string ReadStoredStrip(TIFF* tiff, std::vector<uint8_t>& bytes)
{
    uint64_t offset = 0;
    uint64_t count = 0;
    if (!StripLocation(tiff, offset, count)) return "the image has no strip";
    // A damaged byte count may claim far more than the file holds: check it
    // before making room for it.
    struct stat file {};
    if (fstat(TIFFFileno(tiff), &file) != 0) return std::string("cannot read the strip: ") + std::strerror(errno);
    const uint64_t fileSize = static_cast<uint64_t>(file.st_size);
    if (offset > fileSize || count > fileSize - offset) return "the file ends inside the strip";
    try {
        bytes.resize(count);
    } catch (const std::bad_alloc&) {
        return "the strip of " + std::to_string(count) + " bytes does not fit in memory";
    }
    size_t done = 0;
    while (done < count) {
        ssize_t got = pread(TIFFFileno(tiff), bytes.data() + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::string("cannot read the strip: ") + std::strerror(errno);
        if (got == 0) return "the file ends inside the strip";
        done += static_cast<size_t>(got);
    }
    return "";
}

std::string ReadStoredStrip(TIFF* tiff, const std::vector<uint8_t>& file, std::vector<uint8_t>& bytes)
{
    uint64_t offset = 0;
    uint64_t count = 0;
    if (!StripLocation(tiff, offset, count)) return "the image has no strip";
    if (offset > file.size() || count > file.size() - offset) return "the file ends inside the strip";
    bytes.assign(file.begin() + static_cast<ptrdiff_t>(offset), file.begin() + static_cast<ptrdiff_t>(offset + count));
    return "";
}
