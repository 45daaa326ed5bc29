// A volume of named files kept in memory behind a complete stream table, for
// the fuzz checks and their regression tests: nothing touches the file
// system, every byte a document holds can be inspected, and every handle that
// is still open can be counted.
//
// The table's functions carry no context, so the volume is one per process;
// the checks that use it run one input at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumpda_iofns.h"

namespace memory_volume {

using Bytes = std::vector<uint8_t>;

// The stream table over the volume. Open honours the access bits of its mode
// word: a stream opened for reading refuses writes.
const IOFns& StreamTable();

// Forgets every file and every stream.
void Reset();

void PutFile(const std::string& name, Bytes bytes);
// The file's bytes, or null when there is no such file.
const Bytes* FindFile(const std::string& name);

// Streams opened or created and not yet closed.
int OpenStreamCount();

} // namespace memory_volume
