// libtiff handles for pdatool: owned handles, TIFFs in memory, and libtiff's
// messages kept per thread so that a failure can name its cause.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <tiffio.h>

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Routes libtiff's errors to the calling thread's last message, and keeps
// the first warning since the last look (a decoder warns of data it could
// read past, such as a premature end). Once per process.
void InstallTiffMessageHandlers();
// libtiff's last error on this thread, or "" when it reported none; clears it.
std::string TakeTiffError();
// libtiff's first warning on this thread since the last call, or ""; clears it.
std::string TakeTiffWarning();

// libtiff's mode for reading a TIFF whose strips matter: strips as stored,
// never chopped into smaller ones.
constexpr const char* kReadStoredStrips = "rc";

// A TIFF file opened through libtiff (kReadStoredStrips, "r" or "w").
TiffHandle OpenTiffFile(const std::string& path, const char* mode);

// A TIFF read or written through a descriptor the caller holds and closes
// (an OutputFile's, standard input's copy); `name` names it in libtiff's
// messages. TIFFFileno gives the descriptor.
TiffHandle OpenTiffOnDescriptor(int fd, const std::string& name, const char* mode);

// A TIFF that lives in a byte buffer, for coding and decoding pages with
// libtiff without touching the disk. The buffer must outlive the handle.
TiffHandle OpenTiffInMemory(std::vector<uint8_t>& bytes, const char* mode);
