// The default stream table. Its operations are not in place yet: each one
// refuses with a status, none pretends success.
#include "default_stream_table.h"

#include "lumpda_status.h"

namespace {
StreamHandle PendingCreate(const char*, int32_t, int32_t, const char*, uint32_t) { return ERR_CREATE_FAILED; }
int32_t PendingDelete(const char*, int32_t) { return ERR_NOT_SUPPORTED; }
StreamHandle PendingOpen(const char*, int32_t, int32_t, const char*, uint32_t) { return ERR_OPEN_FAILED; }
int32_t PendingClose(StreamHandle) { return ERR_INVALID_HANDLE; }
int32_t PendingWrite(StreamHandle, const void*, uint32_t) { return ERR_INVALID_HANDLE; }
int32_t PendingRead(StreamHandle, void*, uint32_t) { return ERR_INVALID_HANDLE; }
int32_t PendingSeek(StreamHandle, int32_t, int32_t) { return ERR_INVALID_HANDLE; }

constexpr IOFns kDefaultTable = {IOFNS_VERSION, PendingCreate, PendingDelete, PendingOpen, PendingClose,
                                 PendingWrite, PendingRead, PendingSeek, {}};
} // namespace

const IOFns& DefaultStreamTable() { return kDefaultTable; }
