/*
 * Finds a named section in an ELF file, copies it into a block the caller owns and looks up keys
 * in it. The size query and the load each open the file anew through FindResource, so the load
 * compares the size once more. VerQueryValue takes the total and the entry count from the block's
 * header, so the block must have passed GetFileVersionInfo first; the values it hands out point
 * into that block and last as long as it does.
 */
#include "version_resource.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "elf_section.h"
#include "version_resource_format.h"

namespace platform {

namespace {

constexpr uint64_t kMaxResourceBytes = 64 * 1024;

// Put together byte by byte, since entries follow one another without padding and may start at odd
// addresses.
uint32_t Read16(const unsigned char* at) { return static_cast<uint32_t>(at[0] | (at[1] << 8)); }
uint32_t Read32(const unsigned char* at) { return Read16(at) | (Read16(at + 2) << 16); }

// The file's resource section, or false when it has none we can use.
bool FindResource(const char* path, FileSpan* span, int* fd)
{
    *fd = open(path, O_RDONLY | O_CLOEXEC);
    if (*fd < 0) return false;
    if (FindElfSection(*fd, version_resource::kSectionName, span) && span->size <= kMaxResourceBytes)
        return true;
    // Only success leaves the descriptor open, and the caller then closes it.
    close(*fd);
    *fd = -1;
    return false;
}

// One entry of a resource block, located by WalkEntries.
struct Entry {
    const unsigned char* key;
    uint32_t keyLength;
    const unsigned char* value;
    uint32_t valueLength;
};

// Calls visit on every entry of a block of total bytes, in order, until it
// returns true. False when an entry reaches beyond the block or visit never
// returned true.
template <typename Visit>
bool WalkEntries(const unsigned char* block, uint32_t total, Visit visit)
{
    const uint32_t count = Read32(block + version_resource::kMagicBytes + 4);
    uint32_t at = version_resource::kHeaderBytes;
    for (uint32_t i = 0; i < count; ++i) {
        // With a total of at least the header's 16 bytes, at never passes it and the unsigned
        // remainder cannot wrap. For total 18 and at 16, 2 bytes remain, fewer than an entry
        // header's 4.
        if (total - at < version_resource::kEntryHeaderBytes) return false;
        Entry entry{block + at + 4, Read16(block + at), nullptr, Read16(block + at + 2)};
        at += version_resource::kEntryHeaderBytes;
        if (total - at < entry.keyLength + entry.valueLength) return false;
        entry.value = entry.key + entry.keyLength;
        at += entry.keyLength + entry.valueLength;
        if (visit(entry)) return true;
    }
    return false;
}

bool IsWellFormed(const unsigned char* block, uint32_t size)
{
    if (size < version_resource::kHeaderBytes ||
        std::memcmp(block, version_resource::kMagic, version_resource::kMagicBytes) != 0 ||
        Read32(block + version_resource::kMagicBytes) != size)
        return false;
    // Its entries, as many as it says, fill it exactly.
    const uint32_t count = Read32(block + version_resource::kMagicBytes + 4);
    uint32_t seen = 0;
    size_t end = version_resource::kHeaderBytes;
    // An entry that reaches beyond the block ends the walk early and leaves seen below count. A
    // 7-character version text gives 16 + (4 + 24 + 4) + (4 + 36 + 7) = 95 bytes; a count of zero
    // passes only with a size of 16.
    WalkEntries(block, size, [&](const Entry& entry) {
        end += version_resource::EntryBytes(entry.keyLength, entry.valueLength);
        return ++seen == count;
    });
    return seen == count && end == size;
}

} // namespace

uint32_t GetFileVersionInfoSize(const char* path)
{
    FileSpan span;
    int fd = -1;
    if (!FindResource(path, &span, &fd)) return 0;
    close(fd);
    return static_cast<uint32_t>(span.size);
}

bool GetFileVersionInfo(const char* path, uint32_t size, void* block)
{
    FileSpan span;
    int fd = -1;
    if (!FindResource(path, &span, &fd)) return false;
    bool loaded = span.size == size && pread(fd, block, size, static_cast<off_t>(span.offset)) == static_cast<ssize_t>(size);
    close(fd);
    return loaded && IsWellFormed(static_cast<const unsigned char*>(block), size);
}

bool VerQueryValue(const void* block, const char* query, const void** value, uint32_t* length)
{
    const auto* bytes = static_cast<const unsigned char*>(block);
    const size_t queryLength = std::strlen(query);
    return WalkEntries(bytes, Read32(bytes + version_resource::kMagicBytes), [&](const Entry& entry) {
        // Keys have no terminator, so the lengths must agree before the bytes are compared.
        // Without a match the caller's value and length stay untouched.
        if (entry.keyLength != queryLength || std::memcmp(entry.key, query, queryLength) != 0) return false;
        *value = entry.value;
        *length = entry.valueLength;
        return true;
    });
}

} // namespace platform
