/*
 * Builds input files in memory and writes each to a new file with a single call; PDA bytes come
 * from the layout code, TIFF bytes from libtiff through a scratch file.
 */
#include "bench_inputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "pda_layout.h"
#include "tiff_raw.h"

int LayDownFile(const char* path, const std::vector<uint8_t>& bytes)
{
    // O_EXCL fails on an existing name, so the old file goes first; its other hard links keep
    // their bytes.
    unlink(path);
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return -1;
    const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // close runs even after a short write, so the descriptor is released either way.
    return close(fd) == 0 && written ? 0 : -1;
}

int WritePdaInput(const char* path, const uint8_t* data, size_t size, size_t hostBuffer)
{
    return LayDownFile(path, pda_layout::PdaFileBytes(data, size, hostBuffer));
}

// libtiff writes the file in pieces; its bytes are laid down again whole.
int WriteTiffInput(const char* path, const uint8_t* data, size_t size)
{
    const std::string made = std::string(path) + ".made";
    if (TiffWritePage(made.c_str(), data, size, size) != 0) return -1;
    std::ifstream file(made, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    unlink(made.c_str());
    return LayDownFile(path, bytes);
}
