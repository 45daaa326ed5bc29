// A host of the driver as an imaging toolkit drives it: everything through the
// entry table that LumIFSetup hands out, on documents named by local paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lumpda.h"

// Called with every new instance before its document opens, for instance to
// install another stream table.
using InstancePrepare = void (*)(PdaInstance);

class DriverHost {
public:
    explicit DriverHost(InstancePrepare prepare = nullptr);

    // Creates the document (replacing any file of that name) and writes one
    // fax page of the given bytes, handing them over hostBuffer bytes per call.
    // 0 or the first failing step's status.
    int32_t WritePage(const char* path, const uint8_t* data, size_t size, size_t hostBuffer) const;

    // Opens the document and reads its page to the end into buffer, hostBuffer
    // bytes per call; with copy (for host buffers below 64 KiB, whose counts
    // are exact), appends every byte delivered to it.
    // 0 or the first failing step's status.
    int32_t ReadPage(const char* path, uint8_t* buffer, size_t hostBuffer,
                     std::vector<uint8_t>* copy = nullptr) const;

    // Opens the document and its page for reading and closes them again.
    int32_t OpenAndClose(const char* path) const;

private:
    int32_t OpenDocument(const char* path, int32_t openMode, PdaInstance* out) const;
    void ReadAll(PdaPage page, uint8_t* buffer, size_t hostBuffer, std::vector<uint8_t>* copy) const;

    LumPdaEntryTable table_{};
    InstancePrepare prepare_;
};
