// The version check against tag libraries whose version resources were laid
// out by hand: which translation names the version text, and what a missing,
// empty or short entry means. Each library is a copy of one build with its
// resource bytes rewritten in place, loaded by a fresh host process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "elf_section.h"
#include "host_runs.h"
#include "temp_dir.h"
#include "version_resource_format.h"

namespace {

using Bytes = std::vector<unsigned char>;
namespace vr = version_resource;

struct ResourceEntry {
    std::string key;
    Bytes value;
};

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

void Put16(Bytes& out, size_t value)
{
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void Put32(Bytes& out, size_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Translation entries: language, code page, language, code page, ...
Bytes Translations(std::initializer_list<uint16_t> halves)
{
    Bytes out;
    for (uint16_t half : halves) Put16(out, half);
    return out;
}

// A well-formed resource of exactly size bytes: the entries, then one filler
// entry that takes up the rest.
Bytes Resource(std::vector<ResourceEntry> entries, size_t size)
{
    const std::string fillerKey = "\\Filler";
    size_t used = vr::kHeaderBytes + vr::EntryBytes(fillerKey.size(), 0);
    for (const auto& e : entries) used += vr::EntryBytes(e.key.size(), e.value.size());
    EXPECT_LE(used, size) << "the entries do not fit the build's resource";
    entries.push_back({fillerKey, Bytes(size > used ? size - used : 0, 0)});

    Bytes out(vr::kMagic, vr::kMagic + vr::kMagicBytes);
    Put32(out, size);
    Put32(out, entries.size());
    for (const auto& e : entries) {
        Put16(out, e.key.size());
        Put16(out, e.value.size());
        out.insert(out.end(), e.key.begin(), e.key.end());
        out.insert(out.end(), e.value.begin(), e.value.end());
    }
    return out;
}

Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Writes path: the rewritable build with its resource laid out anew from
// entries; unloadable spoils the entry count so that the resource does not load.
void WriteLibrary(const std::string& path, const std::vector<ResourceEntry>& entries, bool unloadable)
{
    const std::string build = VariantDir("rewritable") + "/libruredori.so.51";
    platform::FileSpan span;
    const int fd = open(build.c_str(), O_RDONLY);
    const bool found = platform::FindElfSection(fd, vr::kSectionName, &span);
    close(fd);
    ASSERT_TRUE(found) << build;
    Bytes library = ReadBytes(build);
    Bytes resource = Resource(entries, span.size);
    if (unloadable) ++resource[vr::kMagicBytes + 4];
    std::copy(resource.begin(), resource.end(), library.begin() + static_cast<long>(span.offset));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(library.data()), static_cast<std::streamsize>(library.size()));
}

const std::string kTranslation = "\\VarFileInfo\\Translation";
const std::string kVersion040904e4 = "\\StringFileInfo\\040904e4\\FileVersion";
const std::string kVersion040704b0 = "\\StringFileInfo\\040704b0\\FileVersion";

} // namespace

TEST(VersionCheck, ResourceEntriesLaidOutByHand)
{
    const struct {
        const char* what;
        std::vector<ResourceEntry> entries;
        bool unloadable;
        const char* phrase; // null: accepted without a warning
    } cases[] = {
        {"the first translation's text",
         {{kTranslation, Translations({0x0409, 0x04e4})}, {kVersion040904e4, Text("51.179")}}, false,
         "is version 51.179"},
        {"the first of two translations",
         {{kTranslation, Translations({0x0407, 0x04b0, 0x0409, 0x04e4})},
          {kVersion040904e4, Text("52.0")},
          {kVersion040704b0, Text("51.179")}},
         false, "is version 51.179"},
        {"a text under another translation only",
         {{kTranslation, Translations({0x0407, 0x04b0})}, {kVersion040904e4, Text("51.179")}}, false, nullptr},
        {"a key in upper-case hexadecimal",
         {{kTranslation, Translations({0x0409, 0x04e4})}, {"\\StringFileInfo\\040904E4\\FileVersion", Text("51.179")}},
         false, nullptr},
        {"no translation entry", {{kVersion040904e4, Text("51.179")}}, false, nullptr},
        {"an empty translation entry", {{kTranslation, {}}, {kVersion040904e4, Text("51.179")}}, false,
         "has no version information"},
        {"half a translation entry", {{kTranslation, {0x09, 0x04}}, {kVersion040904e4, Text("51.179")}}, false,
         "has no version information"},
        {"an empty version text", {{kTranslation, Translations({0x0409, 0x04e4})}, {kVersion040904e4, {}}}, false,
         "has no version information"},
        {"a resource that does not load",
         {{kTranslation, Translations({0x0409, 0x04e4})}, {kVersion040904e4, Text("51.179")}}, true,
         "has no version information"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string library = dir.File("libruredori.so.51");
        WriteLibrary(library, c.entries, c.unloadable);
        RunResult run = RunFormatHost(dir.path(), {"count"});
        ASSERT_EQ(run.exitStatus, 0) << c.what << ": " << run.err;
        EXPECT_EQ(LoadedLibrary(run.out), "tag library: " + library) << c.what;
        EXPECT_EQ(run.out, c.phrase ? kCountRefused : kCountAccepted) << c.what;
        EXPECT_EQ(run.err, c.phrase ? Warning(c.phrase) : "") << c.what;
    }
}
