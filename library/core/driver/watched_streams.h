// The library's own stream table, put in front of an instance's table.
//
// It passes every call on to the table it replaced, or serves a document
// held in memory, and watches what the driver reads: the stream position,
// and the first bytes of the stream. The driver hands a page's payload out
// without its framing, so these are how the library learns what the driver
// does not report: how many chunks the data took, and the exact resolution
// divisor of the page header record.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "chunk_counter.h"
#include "lumpda.h"

// What the library learns of one document's stream. It belongs to the
// document's owner and must outlive the instance it watches.
struct StreamWatch {
    // The table the instance had, to which the calls go on.
    IOFns base{};
    // A document in memory: its bytes, read from and written to in place of
    // a file. Null for a named document.
    std::shared_ptr<std::vector<uint8_t>> memory;
    // A document read or written through this descriptor, which its owner
    // holds and closes (an OutputFile's, a duplicate of a caller's), in
    // place of a named file, from the offset it has when the driver opens
    // the stream (see descriptor_streams.h); -1 for a named document.
    int descriptor = -1;

    int64_t end = 0;           // a descriptor's offset just past the last byte written to it
    int64_t position = 0;      // where the stream is
    std::vector<uint8_t> head; // the first bytes of the stream, as read from offset 0
    ChunkCounter chunks;       // the data's chunks, as their framing is read
};

// Puts the library's table in front of the instance's, keeping the one it
// replaces in the watch. The streams that the instance opens or creates while
// an OpeningWith of the watch lives on this thread are watched by it. Call
// before document open.
void WatchStreams(PdaInstance instance, StreamWatch& watch);

// Names the watch of the streams opened on this thread while it lives.
class OpeningWith {
public:
    explicit OpeningWith(StreamWatch& watch);
    ~OpeningWith();
    OpeningWith(const OpeningWith&) = delete;
    OpeningWith& operator=(const OpeningWith&) = delete;

private:
    StreamWatch* previous_;
};
