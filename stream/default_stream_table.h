// The stream table that every new instance starts with.
#pragma once

#include "lumpda_iofns.h"

// Version 3, the seven default operations, five empty slots.
const IOFns& DefaultStreamTable();

namespace platform { struct FilePiece; }

// The default table's own path for a write of several pieces, which the
// table's seven operations cannot take in one call: true when the table's
// Write is the default one and the handle a local file.
bool DefaultStreamTakesPieces(const IOFns& table, StreamHandle handle);
// Writes the pieces one after the other, total bytes in all, as one Write of
// their bytes would (the same statuses): 0 or a status.
int32_t DefaultStreamWritePieces(StreamHandle handle, const platform::FilePiece* pieces, int count, uint32_t total);
