// The version resource of a library: the file version its build recorded, in
// the section ".lum_version" of the library's ELF file. The tag library's build
// writes it (BuildVersionResource); the driver reads it from the loaded file.
//
// Layout, every number little-endian:
//   bytes 0-7    magic "LUMVRES1"
//   bytes 8-11   total size of the resource in bytes, header included
//   bytes 12-15  number of entries
//   entries      key length (16 bits), value length (16 bits), key bytes, value bytes
// Keys are query paths. "\VarFileInfo\Translation" holds one translation entry
// of four bytes: the language (16 bits) then the code page (16 bits), so that
// read as one 32-bit word its low half is the language. The version text lies
// under "\StringFileInfo\<language><code page>\FileVersion" (four lower-case
// hexadecimal digits each), without a terminator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace version_resource {

inline constexpr char kSectionName[] = ".lum_version";
inline constexpr char kMagic[] = "LUMVRES1";
inline constexpr size_t kMagicBytes = sizeof kMagic - 1;
inline constexpr size_t kHeaderBytes = kMagicBytes + 4 + 4;
inline constexpr size_t kEntryHeaderBytes = 2 + 2;

inline constexpr uint16_t kLanguage = 0x0409;
inline constexpr uint16_t kCodePage = 0x04e4;
inline constexpr char kTranslationKey[] = "\\VarFileInfo\\Translation";
inline constexpr char kFileVersionKey[] = "\\StringFileInfo\\040904e4\\FileVersion";

constexpr size_t EntryBytes(size_t keyLength, size_t valueLength)
{
    return kEntryHeaderBytes + keyLength + valueLength;
}

constexpr size_t ResourceBytes(size_t versionLength)
{
    return kHeaderBytes + EntryBytes(sizeof kTranslationKey - 1, 4) +
           EntryBytes(sizeof kFileVersionKey - 1, versionLength);
}

// Builds the resource of a version text at compile time.
template <size_t N>
constexpr std::array<unsigned char, ResourceBytes(N - 1)> BuildVersionResource(const char (&version)[N])
{
    std::array<unsigned char, ResourceBytes(N - 1)> out{};
    size_t at = 0;
    auto put16 = [&](uint32_t v) {
        out[at++] = static_cast<unsigned char>(v & 0xFF);
        out[at++] = static_cast<unsigned char>((v >> 8) & 0xFF);
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    auto putText = [&](const char* text, size_t length) {
        for (size_t i = 0; i < length; ++i) out[at++] = static_cast<unsigned char>(text[i]);
    };
    putText(kMagic, kMagicBytes);
    put32(static_cast<uint32_t>(out.size()));
    put32(2);
    put16(sizeof kTranslationKey - 1);
    put16(4);
    putText(kTranslationKey, sizeof kTranslationKey - 1);
    put16(kLanguage);
    put16(kCodePage);
    put16(sizeof kFileVersionKey - 1);
    put16(N - 1);
    putText(kFileVersionKey, sizeof kFileVersionKey - 1);
    putText(version, N - 1);
    return out;
}

} // namespace version_resource
