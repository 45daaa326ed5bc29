// The one way the batch conversions make an output: whole or not at all.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

// Makes the folders the output needs, then calls `write` with the descriptor
// of an OutputFile (see output_file.h: never reopened by name, never to be
// closed by the caller), which takes the output's name only once `write` has
// returned and its bytes are on the disk. An output that exists is refused
// ("exists") unless `replace`; its permission bits are at most `mostBits`
// (see lumpda::Output). Throws lumpda::Error;
// an exception from `write` passes through. Either way nothing of the
// output is left behind.
void WriteOutput(const std::string& name, bool replace, const std::function<void(int fd)>& write,
                 unsigned mostBits = 07777);
// The same for an output that goes to a duplicate of the caller's
// descriptor, in place, once `write` has returned; `name` names it in errors.
void WriteOutputTo(int target, const std::string& name, const std::function<void(int fd)>& write);

// Writes every byte to the descriptor; throws lumpda::Error (ERR_WRITE_FAILED) naming the output.
void WriteAll(int fd, std::span<const uint8_t> bytes, const std::string& name);
// Writes the two pieces one after the other, in as few system calls as the descriptor takes.
void WriteAll(int fd, std::span<const uint8_t> first, std::span<const uint8_t> second, const std::string& name);
