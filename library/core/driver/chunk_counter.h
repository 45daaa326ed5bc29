// Counts the data chunks of a document from the stream bytes the driver
// reads, which it hands out without their framing: each chunk is a
// four-digit length and its payload, and the sequence ends with a one-byte
// end-of-data mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The page header record in the layout the driver writes, 26 bytes from the
// start of the document: a type digit 0 to 2, 24 digits, a line feed.
constexpr size_t kRecordSize = 26;
bool IsWrittenLayout(const std::vector<uint8_t>& head);

class ChunkCounter {
public:
    // Feeds bytes read from stream offset `at`. Counting begins behind a
    // page header record in the written layout, seen in `head`; a document
    // of another layout, or reads that leave a gap, leave the count unknown.
    void Feed(const std::vector<uint8_t>& head, int64_t at, const uint8_t* bytes, size_t count);
    // True once the end-of-data mark has gone past, or the count is lost.
    bool settled() const { return state_ == State::Done || state_ == State::Lost; }
    // The chunks, once done; -1 when they cannot be known.
    int32_t chunks() const { return state_ == State::Done ? chunks_ : -1; }

private:
    enum class State { Waiting, Length, Payload, Done, Lost };
    State state_ = State::Waiting;
    int64_t next_ = 0; // the stream offset of the next byte to look at
    int digits_ = 0;
    int64_t left_ = 0; // length digits so far, then payload bytes left
    int32_t chunks_ = 0;
};
