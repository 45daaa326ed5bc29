// Named streams kept in process memory, and the handles open on them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lumpda_iofns.h"

class MemoryStore {
public:
    MemoryStore();

    // The operations of the module's stream table, with its results: a handle
    // in 1..32767 or a negative status; 0 for a complete write; the count read,
    // 0 at the end; the new position. Any allocation may throw std::bad_alloc.
    StreamHandle Create(const char* name, uint32_t attributes);
    StreamHandle Open(const char* name, uint32_t mode);
    int32_t Close(StreamHandle handle);
    int32_t Write(StreamHandle handle, const void* buffer, uint32_t count);
    int32_t Read(StreamHandle handle, void* buffer, uint32_t count);
    int32_t Seek(StreamHandle handle, int32_t offset, int32_t origin);
    int32_t Delete(const char* name);

private:
    struct Contents {
        std::vector<unsigned char> bytes;
        bool readOnly = false; // created with the read-only attribute
    };
    struct OpenStream {
        std::shared_ptr<Contents> contents; // null: the handle is free
        int32_t position = 0;
        bool canRead = false;
        bool canWrite = false;
        // Opened for writing alone: readable until its first write, as a
        // local file opened so is held for reading until then.
        bool readsUntilWritten = false;
    };

    // A handle that no stream holds, or 0 when all are in use.
    StreamHandle FreeHandle();
    // Every stream is readable when it is opened.
    StreamHandle Attach(StreamHandle handle, std::shared_ptr<Contents> contents, bool canWrite, bool readsUntilWritten);
    OpenStream* Find(StreamHandle handle);
    // Copies count bytes in at the stream's position; 0 or a status, with nothing written.
    static int32_t Store(OpenStream& stream, const void* buffer, uint32_t count);

    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Contents>, std::less<>> names_;
    // Indexed by handle; slot 0 is never used. A deleted stream's contents live
    // on until its last handle is closed.
    std::vector<OpenStream> handles_;
    StreamHandle nextHandle_ = 1; // handles are handed out in turn, so a closed one comes back late
};
