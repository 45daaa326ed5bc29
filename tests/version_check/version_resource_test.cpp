// Version resources read from library files: the build's own tag library, and
// copies of it damaged in every header the reader trusts.
#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "elf_section.h"
#include "loaded_module.h"
#include "temp_dir.h"
#include "version_resource.h"
#include "version_resource_format.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::string TagLibraryFile() { return std::string(LUM_LIB_DIR) + "/libruredori.so.51"; }

// A file that can't be opened gives an empty vector, not an error, so a test that slices the
// result has to check its size first, as TruncatedLibraries does.
Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file, so cases can reuse one name without a longer earlier case leaving its
// tail behind. The stream is a temporary: it closes at the end of the statement, and the bytes are
// there for the read that follows.
void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Where the resource lies in the file, found by section name. A failed lookup is recorded but
// doesn't stop the caller, so the span means something only when the expectation held.
platform::FileSpan ResourceSpan(const std::string& path)
{
    platform::FileSpan span;
    const int fd = open(path.c_str(), O_RDONLY);
    EXPECT_TRUE(platform::FindElfSection(fd, version_resource::kSectionName, &span));
    close(fd);
    return span;
}

// What the reader makes of a file: the version text, or why there is none.
std::string ReadVersion(const std::string& path)
{
    // The three calls build on each other: the size decides the block, the filled block is what
    // gets queried. Each stage fails with its own text, so a test can tell how far the reader got
    // with a damaged file.
    const uint32_t size = platform::GetFileVersionInfoSize(path.c_str());
    if (size == 0) return "no resource";
    std::vector<unsigned char> block(size);
    if (!platform::GetFileVersionInfo(path.c_str(), size, block.data())) return "not loaded";
    const void* value = nullptr;
    uint32_t length = 0;
    if (!platform::VerQueryValue(block.data(), version_resource::kFileVersionKey, &value, &length)) return "no value";
    const auto* at = static_cast<const unsigned char*>(value);
    EXPECT_TRUE(at >= block.data() && at + length <= block.data() + block.size()) << "value outside the block";
    // The value points into block, which dies on return, so the text is copied out by its length.
    return std::string(static_cast<const char*>(value), length);
}

// The type of value decides how many bytes are overwritten, so callers cast to the width of the
// field. memcpy is used because the offset may not be aligned for T. Nothing checks that the field
// lies inside bytes.
template <typename T>
void Put(Bytes& bytes, size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

} // namespace

TEST(VersionResource, TheBuildsTagLibraryRecordsItsVersion)
{
    EXPECT_EQ(ReadVersion(TagLibraryFile()), "51.180");
    const uint32_t size = platform::GetFileVersionInfoSize(TagLibraryFile().c_str());
    std::vector<unsigned char> block(size);
    ASSERT_TRUE(platform::GetFileVersionInfo(TagLibraryFile().c_str(), size, block.data()));
    const void* value = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(platform::VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    const auto* t = static_cast<const unsigned char*>(value);
    // Language and code page are 16-bit halves, low byte first: bytes 09 04 read as 0x0409.
    EXPECT_EQ(t[0] | t[1] << 8, 0x0409);
    EXPECT_EQ(t[2] | t[3] << 8, 0x04e4);
    // The key must match the recorded translation exactly; the right language with code page 0000
    // finds nothing.
    EXPECT_FALSE(platform::VerQueryValue(block.data(), "\\StringFileInfo\\04090000\\FileVersion", &value, &length));
}

TEST(VersionResource, TheLoadedCopyIsFoundByModuleName)
{
    // Relies on the library being loaded in this test process. The module is asked for without the
    // "lib" and ".so.51" of its file name.
    char path[4096];
    ASSERT_TRUE(platform::GetLoadedModuleFileName("ruredori", path, sizeof path));
    EXPECT_EQ(ReadVersion(path), "51.180");
    EXPECT_FALSE(platform::GetLoadedModuleFileName("ruredor", path, sizeof path)) << "a prefix is not the name";
    EXPECT_FALSE(platform::GetLoadedModuleFileName("nosuchmodule", path, sizeof path));
    EXPECT_FALSE(platform::GetLoadedModuleFileName("ruredori", path, 4)) << "a name that does not fit";
}

TEST(VersionResource, FilesThatAreNotLibraries)
{
    TempDir dir;
    const Bytes library = ReadBytes(TagLibraryFile());
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"text", Bytes{'n', 'o', 't', ' ', 'e', 'l', 'f', '\n'}},
        {"magic only", Bytes{0x7F, 'E', 'L', 'F'}},
        {"header only", Bytes(library.begin(), library.begin() + sizeof(Elf64_Ehdr))},
    };
    // The last case is a genuine header whose section table offset points beyond the 64 bytes that
    // were kept.
    for (const auto& c : cases) {
        WriteBytes(dir.File("f"), c.bytes);
        EXPECT_EQ(ReadVersion(dir.File("f")), "no resource") << c.name;
    }
    EXPECT_EQ(ReadVersion(dir.File("missing")), "no resource");
    // A folder can be opened read-only on Linux, but reading from it fails.
    EXPECT_EQ(ReadVersion(dir.path()), "no resource") << "a folder";
}

TEST(VersionResource, TruncatedLibraries)
{
    TempDir dir;
    const Bytes library = ReadBytes(TagLibraryFile());
    // Both loops below need this: under 256 bytes step would be 0 and the first would never end,
    // and under 128 the start of the second would wrap around.
    ASSERT_GT(library.size(), 1000u);
    // Cuts spread over the file, and every cut inside its last 128 bytes, where
    // the section table ends.
    const size_t step = library.size() / 256;
    auto cutAt = [&](size_t length) {
        WriteBytes(dir.File("cut"), Bytes(library.begin(), library.begin() + static_cast<long>(length)));
        EXPECT_EQ(ReadVersion(dir.File("cut")), "no resource") << "cut at " << length;
    };
    for (size_t length = 0; length < library.size(); length += step) cutAt(length);
    for (size_t length = library.size() - 128; length < library.size(); ++length) cutAt(length);
}

TEST(VersionResource, DamagedElfHeaders)
{
    TempDir dir;
    const Bytes library = ReadBytes(TagLibraryFile());
    Elf64_Ehdr header;
    std::memcpy(&header, library.data(), sizeof header);
    // File offset of the section header that describes the section name table, so that its fields
    // can be damaged below.
    const size_t names = header.e_shoff + header.e_shstrndx * sizeof(Elf64_Shdr);
    const platform::FileSpan span = ResourceSpan(TagLibraryFile());
    // Matched by offset and size instead of by name. Zero can stand for "not found" because the
    // ELF header occupies the start of the file.
    size_t resourceHeader = 0; // the section header of the resource
    for (size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr s;
        std::memcpy(&s, library.data() + header.e_shoff + i * sizeof s, sizeof s);
        if (s.sh_offset == span.offset && s.sh_size == span.size) resourceHeader = header.e_shoff + i * sizeof s;
    }
    ASSERT_NE(resourceHeader, 0u);

    // Each case overwrites one field of width bytes. The values near UINT64_MAX are there to make
    // sums overflow: a table offset of UINT64_MAX - 8 plus one 64-byte section header wraps to 55,
    // which a plain comparison with the file size would accept.
    const struct {
        const char* what;
        size_t offset;
        uint64_t value;
        int width;
    } cases[] = {
        {"class", EI_CLASS, ELFCLASS32, 1},
        {"byte order", EI_DATA, ELFDATA2MSB, 1},
        {"section table far away", offsetof(Elf64_Ehdr, e_shoff), UINT64_MAX - 8, 8},
        {"section table past the end", offsetof(Elf64_Ehdr, e_shoff), library.size() - 8, 8},
        {"section count", offsetof(Elf64_Ehdr, e_shnum), 0xFFFF, 2},
        {"no sections", offsetof(Elf64_Ehdr, e_shnum), 0, 2},
        {"section entry size", offsetof(Elf64_Ehdr, e_shentsize), 12, 2},
        {"name table index", offsetof(Elf64_Ehdr, e_shstrndx), 0xFFFF, 2},
        {"name table offset", names + offsetof(Elf64_Shdr, sh_offset), UINT64_MAX - 2, 8},
        {"name table size", names + offsetof(Elf64_Shdr, sh_size), UINT64_MAX, 8},
        {"name table type", names + offsetof(Elf64_Shdr, sh_type), SHT_PROGBITS, 4},
        {"resource name", resourceHeader + offsetof(Elf64_Shdr, sh_name), UINT32_MAX, 4},
        {"resource offset", resourceHeader + offsetof(Elf64_Shdr, sh_offset), UINT64_MAX - 16, 8},
        {"resource size", resourceHeader + offsetof(Elf64_Shdr, sh_size), library.size(), 8},
        {"resource too large", resourceHeader + offsetof(Elf64_Shdr, sh_size), 1u << 20, 8},
        {"resource without bytes", resourceHeader + offsetof(Elf64_Shdr, sh_type), SHT_NOBITS, 4},
    };
    // Starts from an intact copy each time, so a refusal is due to this one field.
    for (const auto& c : cases) {
        Bytes damaged = library;
        if (c.width == 1) damaged[c.offset] = static_cast<unsigned char>(c.value);
        else if (c.width == 2) Put(damaged, c.offset, static_cast<uint16_t>(c.value));
        else if (c.width == 4) Put(damaged, c.offset, static_cast<uint32_t>(c.value));
        else Put(damaged, c.offset, c.value);
        WriteBytes(dir.File("damaged"), damaged);
        EXPECT_EQ(ReadVersion(dir.File("damaged")), "no resource") << c.what;
    }
}

TEST(VersionResource, DamagedResourceBytes)
{
    TempDir dir;
    const Bytes library = ReadBytes(TagLibraryFile());
    const size_t at = ResourceSpan(TagLibraryFile()).offset;
    const size_t magic = version_resource::kMagicBytes;
    const size_t firstEntry = version_resource::kHeaderBytes;
    // Skips the translation entry: its key without the terminating zero, and a value of 4 bytes.
    const size_t secondEntry = firstEntry + version_resource::EntryBytes(sizeof version_resource::kTranslationKey - 1, 4);
    // Offsets count from the start of the resource: magic, total size, entry count, then entries
    // of key length, value length, key and value. Cutting the second value from the 6 bytes of
    // "51.180" to 2 leaves 4 bytes unclaimed, so loading fails. A changed key letter keeps the
    // layout intact, and only the query fails.
    const struct {
        const char* what;
        size_t offset;
        uint32_t value;
        int width;
        const char* result;
    } cases[] = {
        {"magic", 0, 'X', 1, "not loaded"},
        {"total size larger", magic, 0x1000, 4, "not loaded"},
        {"total size smaller", magic, 20, 4, "not loaded"},
        {"entry count larger", magic + 4, 3, 4, "not loaded"},
        {"entry count huge", magic + 4, UINT32_MAX, 4, "not loaded"},
        {"entry count one", magic + 4, 1, 4, "not loaded"}, // bytes left over
        {"key length", firstEntry, 0xFFFF, 2, "not loaded"},
        {"value length", secondEntry + 2, 0xFFFF, 2, "not loaded"},
        {"value length shorter", secondEntry + 2, 2, 2, "not loaded"},
        {"key", secondEntry + 4, 'x', 1, "no value"},
    };
    for (const auto& c : cases) {
        Bytes damaged = library;
        if (c.width == 1) damaged[at + c.offset] = static_cast<unsigned char>(c.value);
        else if (c.width == 2) Put(damaged, at + c.offset, static_cast<uint16_t>(c.value));
        else Put(damaged, at + c.offset, c.value);
        WriteBytes(dir.File("damaged"), damaged);
        EXPECT_EQ(ReadVersion(dir.File("damaged")), c.result) << c.what;
    }
}

TEST(VersionResource, AnyByteOfTheResourceChanged)
{
    // Every byte of the resource set to every value of a few: the reader never
    // leaves the block and either finds a value or says why not.
    TempDir dir;
    const Bytes library = ReadBytes(TagLibraryFile());
    const platform::FileSpan span = ResourceSpan(TagLibraryFile());
    for (size_t i = 0; i < span.size; ++i) {
        // Small and large values push lengths both ways: 0xFF in the high byte of a 16-bit length
        // makes it at least 65280.
        for (unsigned value : {0x00u, 0x01u, 0x7Fu, 0xFFu}) {
            Bytes damaged = library;
            damaged[span.offset + i] = static_cast<unsigned char>(value);
            WriteBytes(dir.File("damaged"), damaged);
            const std::string result = ReadVersion(dir.File("damaged"));
            // The exact outcome depends on the byte, so only its length is bounded here;
            // ReadVersion itself checks that a found value lies inside the block.
            EXPECT_LE(result.size(), span.size) << "byte " << i << " = " << value;
        }
    }
}
