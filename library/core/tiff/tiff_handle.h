// The library's libtiff handles. Each one reads and writes through client
// procedures of its own (a descriptor from its offset, or bytes in memory),
// keeps libtiff's messages about it to itself, and caps every allocation
// libtiff makes for it. An application's own process-wide libtiff handlers
// are never replaced and never hear of the library's TIFFs.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <tiffio.h>

// The largest single allocation libtiff may make for one of the library's
// handles, the default of libtiff's own tools: a hostile directory that
// claims a huge array fails instead of taking the memory.
constexpr tmsize_t kTiffMaxSingleAllocation = tmsize_t{256} << 20;

// libtiff's mode for reading a TIFF whose strips matter: strips as stored,
// never chopped into smaller ones.
constexpr const char* kReadStoredStrips = "rc";

struct TiffClient;

// An open TIFF, closed when the object goes; or, after a failed open, none,
// with TakeError() saying why.
class TiffHandle {
public:
    TiffHandle();
    ~TiffHandle();
    TiffHandle(TiffHandle&&) noexcept;
    TiffHandle& operator=(TiffHandle&&) noexcept;

    TIFF* get() const { return tiff_; }
    explicit operator bool() const { return tiff_ != nullptr; }
    // Closes the TIFF (libtiff writes what it still holds for a writer).
    void reset();

    // For a TIFF written through a descriptor: the descriptor's offset just
    // past the last byte written.
    int64_t WrittenEnd() const;

    // libtiff's last error about this handle ("" when none); clears it.
    std::string TakeError();
    // libtiff's first warning about this handle since the last call (a
    // decoder warns of data it could read past, such as a premature end), or "".
    std::string TakeWarning();

private:
    friend TiffHandle OpenTiff(std::unique_ptr<TiffClient> client, const std::string& name, const char* mode);
    std::unique_ptr<TiffClient> client_;
    TIFF* tiff_ = nullptr;
};

// The same for a TIFF* of a TiffHandle, where a function has only that.
std::string TakeTiffError(TIFF* tiff);
std::string TakeTiffWarning(TIFF* tiff);

// A TIFF read or written through the descriptor from its current offset,
// which counts as the TIFF's first byte. Reads and writes are positional:
// the descriptor's offset stays where it was. The descriptor must be
// seekable and outlive the handle unless `owned` (then the handle closes it);
// `name` names it in libtiff's messages. TIFFFileno gives the descriptor.
TiffHandle OpenTiffOnDescriptor(int fd, bool owned, const std::string& name, const char* mode);

// A TIFF that lives in a byte buffer, for coding and decoding pages with
// libtiff without touching the disk. The buffer must outlive the handle.
TiffHandle OpenTiffInMemory(std::vector<uint8_t>& bytes, const char* mode);

// Reads `count` bytes at `offset` from the TIFF's first byte, as they lie in
// the file, whatever libtiff would make of them. "" or why not ("the file
// ends inside the strip").
std::string ReadTiffBytes(TIFF* tiff, uint64_t offset, uint64_t count, std::vector<uint8_t>& bytes);
