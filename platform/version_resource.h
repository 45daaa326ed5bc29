// Version resources of library files (version_resource_format.h): the size,
// the load into a caller's block, and the lookup of a value by query path.
#pragma once

#include <cstdint>

namespace platform {

// The size in bytes of the version resource in the library file at path; 0 when
// the file cannot be read, carries none, or carries one larger than any version
// resource is (64 KiB).
uint32_t GetFileVersionInfoSize(const char* path);

// Loads the version resource of the file at path into block, which holds size
// bytes as GetFileVersionInfoSize gave them. False when the resource cannot be
// read or is not well formed; the block's bytes are then of no use.
bool GetFileVersionInfo(const char* path, uint32_t size, void* block);

// Finds the value under query ("\VarFileInfo\Translation", ...) in a block that
// GetFileVersionInfo loaded: its address inside the block and its length in
// bytes. False when the block holds no such value.
bool VerQueryValue(const void* block, const char* query, const void** value, uint32_t* length);

} // namespace platform
