// A whole write-then-read round trip of one page through the entry points, as
// a host makes it, recording what the host is told at every step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumpda.h"
#include "page_tag_values.h"

using Bytes = std::vector<uint8_t>;

// The page a round trip writes: the attributes whose bits are set in `which`
// (SetPageAttributes), and data written in pieces of `writeSize` bytes, read
// back in `readSize` bytes.
struct PageSpec {
    PageTagValues attributes;
    uint32_t which = ~0u;
    Bytes data;
    int32_t writeSize = 3000;
    int32_t readSize = 1000;
};

// A G4 page of 1728 by 2200 pixels at 200 dots per inch with 5000 data bytes:
// every step of writing and reading it does real work (several chunks, a
// header rewrite).
PageSpec TypicalPage();

// The failure of a transfer that returned -1 but recorded no status; it has
// no name (LumStatusName gives null).
constexpr int32_t kNoStatusRecorded = INT32_MIN;

// What the host saw of one half of the round trip.
struct HostView {
    int32_t firstFailure = 0; // the first negative status reported, 0 if none
    std::string failedStep;   // where it was reported: "page close", "page read", ...
    PageTagValues attributes; // read half: what the page's tags said
    Bytes data;                // read half: every byte the page reads delivered
    bool Succeeded() const { return firstFailure == 0; }
};

// Writes the page under `name` through `table` in a new instance, and frees it.
HostView WritePage(const IOFns& table, const std::string& name, const PageSpec& page);

// Reads the page of `name` through `table` in a new instance to its end-of-data
// mark, and frees it. The document is opened with the instance's default open
// mode, which allows writing.
HostView ReadPage(const IOFns& table, const std::string& name, int32_t readSize);
