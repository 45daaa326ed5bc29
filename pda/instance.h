// The driver instance and the page header record it shares with its pages.
#pragma once

#include <cstdint>

#include "lumpda.h"

// The in-memory page header: what a page header record says about the page,
// in pixels and dots per inch. One per instance, shared by its pages.
struct PdaPageHeader {
    uint8_t compressionIndex; // 0, 1 or 2: the record's type digit
    int32_t xPosition;
    int32_t yPosition;
    int32_t imageWidth;
    int32_t imageLength;
    uint16_t xResolution;
    uint16_t yResolution;
    uint8_t fillOrder; // TIFF FillOrder
    // The divisor of the record the header was read from, or the one the host
    // named with TAG_PDA_DIVISOR (0: none). Whole dots
    // per inch name a divisor only up to 38: 1200 / 93 to 1200 / 99 all read
    // as 12 dpi, so a resolution left as read is written back with this one.
    uint8_t recordDivisor = 0;
};

// A link of the circular list of open pages. The instance holds the head;
// every page record begins with its own link.
struct PdaPageLink {
    PdaPageLink* next;
    PdaPageLink* prev;
};

// The open document's buffer, kept by the byte movers (record_io.h): either a
// read window (bytes read ahead from the stream) or a write gather (bytes of
// one operation waiting to be written), never both at once.
constexpr int32_t kPdaBufferSize = 64 * 1024;
struct PdaStreamBuffer {
    char* bytes;      // kPdaBufferSize bytes from the first transfer on; freed when the document closes
    int32_t start;    // stream offset of bytes[0]
    int32_t length;   // bytes held
    int32_t gathered; // nonzero: the bytes wait to be written; zero: they are a read window
    int32_t atEnd;    // window: a Read at start + length delivered nothing
};

struct PdaInstanceRecord {
    StreamHandle stream; // negative: no document open
    int32_t position;    // where the engine's next transfer begins; -1 unknown
    int32_t streamPos;   // where the stream itself stands; -1 unknown
    int32_t headerPos;   // start of the page header record
    int32_t dataStart;   // just past the page header record
    int32_t lastStatus;  // the last recorded failure, for LumPdaError
    PdaStreamBuffer buffer;
    PdaPageHeader* header;
    PdaPageLink pages; // head of the list of open pages, newest first
    TagList tags;
    int32_t ownsTags;
    int32_t isNew;    // created by document open and not scanned since
    int32_t pageDone; // the document's page has been completed by page close
    IOFns ioFns;      // the instance's private stream table
};

// The open mode of the default document tags: create the document when it
// cannot be opened; stream access flags 2 (read and write).
constexpr int32_t kPdaDefaultOpenMode = PDA_OPEN_CREATE | IO_OPEN_READWRITE;

inline bool PdaDocumentIsOpen(const PdaInstanceRecord& instance) { return instance.stream >= 0; }
inline bool PdaPageListEmpty(const PdaInstanceRecord& instance)
{
    return instance.pages.next == &instance.pages;
}

// Stores a failure in lastStatus and hands it back, for `return PdaRecord(...)`.
inline int32_t PdaRecord(PdaInstanceRecord& instance, int32_t status)
{
    instance.lastStatus = status;
    return status;
}
