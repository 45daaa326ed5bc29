// One driver instance with its document, freed (pages, stream and all) when
// the object goes: the host side of LumPdaNew ... LumPdaFree.
#pragma once

#include <cstdint>
#include <string>

#include "lumpda.h"
#include "pda_failure.h"
#include "stream_probe.h"

// The longest name the driver takes: it reads TAG_DOC_NAME into 261 bytes.
constexpr size_t kMaxDocumentName = 260;

// Open modes for TAG_OPEN_MODE.
constexpr int32_t kOpenForReading = IO_OPEN_READ; // never creates a file
constexpr int32_t kCreateForWriting = PDA_OPEN_NEVER_EXISTING | PDA_OPEN_CREATE | IO_OPEN_READWRITE;

class PdaDocument {
public:
    PdaDocument() = default;
    ~PdaDocument();
    PdaDocument(const PdaDocument&) = delete;
    PdaDocument& operator=(const PdaDocument&) = delete;

    // Makes the instance, names the document and opens it with the open mode,
    // through the stream table when one is given (else the driver's own); a
    // probe, when given, watches the document's stream from the start.
    PdaFailure Open(const std::string& name, int32_t openMode, StreamProbe* probe = nullptr,
                    const IOFns* streams = nullptr);
    // Closes the document and frees the instance: 0, or the status of the
    // close (a page's last writes, the stream's close).
    int32_t Free();

    PdaInstance instance() const { return instance_; }
    // The instance's last recorded failure (LumPdaError).
    int32_t LastStatus() const;

private:
    PdaInstance instance_ = nullptr;
};

// Sets a whole-number tag of a list; the tag library's status.
int32_t SetLongTag(TagList list, int32_t number, int32_t value);
// Reads a whole-number tag (the numerator of a RATIONAL); the tag library's status.
int32_t GetLongTag(TagList list, int32_t number, int32_t* value);
