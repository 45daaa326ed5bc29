// An open page of the instance's document.
#pragma once

#include <cstdint>

#include "instance.h"

struct PdaPageRecord {
    PdaPageLink link; // next and prev in the instance's pages; itself while unlinked
    PdaInstanceRecord* instance;
    int32_t rawSize;      // uncompressed size of the page image in bytes
    int32_t bytesWritten; // data bytes written since open or the last reset
    int32_t mode;         // as the host passed it; low three bits clear: read
    int32_t pageNumber;
    int32_t dataPos;   // where the next read or write begins; -1 once a read met the end
    int32_t dataStart; // the page's first data chunk
    int32_t chunkLeft; // payload bytes of the current chunk not yet handed out
    int32_t dataEnd;   // just past the last chunk written, where close puts the end marks
    PdaPageHeader* header; // the instance's; shared
    PdaPageHeader openedWith; // the attributes the page's tags were built from
    TagList tags;
    Tag compressionTag;
    Tag widthTag;
    Tag lengthTag;
    Tag fillOrderTag;
};

constexpr int32_t kPdaPageWriteBits = 0x7;
inline bool PdaPageWrites(const PdaPageRecord& page) { return (page.mode & kPdaPageWriteBits) != 0; }

inline PdaPageRecord* PdaPageOf(PdaPageLink* link) { return reinterpret_cast<PdaPageRecord*>(link); }

// Unlinks the page when it is linked, frees its tag list and the record.
void PdaPageFree(PdaPageRecord* page);
