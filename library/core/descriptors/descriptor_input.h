// A caller's descriptor as the library reads a document or a TIFF from it.
//
// The library reads a duplicate of its own, so that the descriptor stays the
// caller's to close at any time. A descriptor that can seek is read
// positionally from the offset it has now, which counts as the input's first
// byte, and its offset never moves; one that cannot (a pipe, a socket, a
// terminal) is read to its end here and its bytes held in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class DescriptorInput {
public:
    // Throws lumpda::Error naming `shown`: ERR_INVALID_PARAMETER for a
    // number that is no open descriptor, ERR_READ_FAILED when it cannot be
    // read, ERR_NO_MEMORY when its bytes do not fit in memory.
    DescriptorInput(int fd, const std::string& shown);
    ~DescriptorInput();
    DescriptorInput(const DescriptorInput&) = delete;
    DescriptorInput& operator=(const DescriptorInput&) = delete;

    // The duplicate to read, positioned at the input's first byte; -1 when
    // the bytes were gathered.
    int seekable() const { return duplicate_; }
    // The bytes of a descriptor that cannot seek.
    std::vector<uint8_t>& gathered() { return gathered_; }

private:
    int duplicate_ = -1;
    std::vector<uint8_t> gathered_;
};
