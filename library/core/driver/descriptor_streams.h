// A stream table over descriptors the host already holds, so that the driver
// reads or writes a document through one and never opens a file by name: an
// output made by OutputFile, standard input gathered in memory. The library's
// watched streams put it in place of the instance's table for a document
// with a descriptor (StreamWatch::descriptor).
//
// Create and Open refuse every name: a stream comes only from HandleOf.
// Close leaves the descriptor open for its owner, who closes it and checks
// that; Delete changes nothing (the owner drops what it made).
#pragma once

#include "lumpda_iofns.h"

namespace DescriptorStreams {

// The stream handle that reads and writes the descriptor.
StreamHandle HandleOf(int fd);

const IOFns& Table();

} // namespace DescriptorStreams
