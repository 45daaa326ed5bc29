// Finding a named section in an ELF file, trusting none of its bytes.
#pragma once

#include <cstdint>

namespace platform {

struct FileSpan {
    uint64_t offset = 0;
    uint64_t size = 0;
};

// Finds the section called name in the ELF file open on fd. False when the file
// is not an ELF file of this machine's class and byte order, has no section of
// that name, or any header or the section itself reaches beyond the file.
bool FindElfSection(int fd, const char* name, FileSpan* out);

} // namespace platform
