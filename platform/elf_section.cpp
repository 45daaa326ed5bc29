/*
 * Walks the section header table of an open ELF file with positioned reads, so the descriptor's
 * own offset never moves. The file header is checked first, because the table's place, its length
 * and the index of the name table come from it. The name table's header is then loaded once, and
 * sections are tried in table order until one matches. Offsets and sizes are held against the file
 * size taken at the start.
 */
#include "elf_section.h"

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace platform {

namespace {

#if UINTPTR_MAX > 0xFFFFFFFFu
using FileHeader = Elf64_Ehdr;
using SectionHeader = Elf64_Shdr;
constexpr unsigned char kOwnClass = ELFCLASS64;
#else
using FileHeader = Elf32_Ehdr;
using SectionHeader = Elf32_Shdr;
constexpr unsigned char kOwnClass = ELFCLASS32;
#endif
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kOwnByteOrder = ELFDATA2LSB;
#else
constexpr unsigned char kOwnByteOrder = ELFDATA2MSB;
#endif

// Reads exactly size bytes at offset; false on a short read or an error.
bool ReadAt(int fd, uint64_t offset, void* buffer, size_t size)
{
    auto* at = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t got = pread(fd, at, size, static_cast<off_t>(offset));
        if (got <= 0) return false;
        at += got;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool FitsFile(uint64_t offset, uint64_t size, uint64_t fileSize)
{
    // Subtracting after the first test cannot wrap, while offset + size could. In a 100-byte file,
    // offset 90 with size 20 fails, since 20 > 10.
    return offset <= fileSize && size <= fileSize - offset;
}

bool IsOwnElf(const FileHeader& header)
{
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == kOwnClass &&
           header.e_ident[EI_DATA] == kOwnByteOrder && header.e_shentsize == sizeof(SectionHeader);
}

// Whether the section name table holds name, with its terminator, at nameOffset.
bool NameMatches(int fd, const SectionHeader& names, uint32_t nameOffset, const char* name)
{
    const size_t length = std::strlen(name) + 1;
    char found[64];
    if (length > sizeof found || nameOffset > names.sh_size || length > names.sh_size - nameOffset) return false;
    // Comparing the terminator too keeps ".text" from matching ".text.hot".
    return ReadAt(fd, names.sh_offset + nameOffset, found, length) && std::memcmp(found, name, length) == 0;
}

} // namespace

bool FindElfSection(int fd, const char* name, FileSpan* out)
{
    struct stat info {};
    FileHeader header{};
    if (fstat(fd, &info) != 0 || !ReadAt(fd, 0, &header, sizeof header) || !IsOwnElf(header)) return false;
    const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
    const uint64_t count = header.e_shnum;
    // The count comes from a 16-bit field, so the product cannot overflow.
    if (count == 0 || header.e_shstrndx >= count ||
        !FitsFile(header.e_shoff, count * sizeof(SectionHeader), fileSize))
        return false;

    auto readSection = [&](uint64_t index, SectionHeader* section) {
        // A SHT_NOBITS section takes no space in the file, so its range is not checked.
        return ReadAt(fd, header.e_shoff + index * sizeof(SectionHeader), section, sizeof *section) &&
               (section->sh_type == SHT_NOBITS || FitsFile(section->sh_offset, section->sh_size, fileSize));
    };
    SectionHeader names{};
    // Requiring SHT_STRTAB also rules out SHT_NOBITS, so the table's range has been checked, as
    // NameMatches needs.
    if (!readSection(header.e_shstrndx, &names) || names.sh_type != SHT_STRTAB) return false;
    for (uint64_t i = 0; i < count; ++i) {
        SectionHeader section{};
        if (!readSection(i, &section) || section.sh_type == SHT_NOBITS) continue;
        if (NameMatches(fd, names, section.sh_name, name)) {
            out->offset = section.sh_offset;
            out->size = section.sh_size;
            return true;
        }
    }
    return false;
}

} // namespace platform
