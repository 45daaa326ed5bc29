// Positioning an ftp: stream, which reads strictly forward: by reading ahead,
// and by opening the URL again to go back.
#pragma once

#include <cstdint>

struct StreamRecord;

// Moves a sequential stream to offset from origin (0 start, 1 current, 2 end;
// any other value counts from the start) and returns the position reached,
// which falls short of the target when the data ends first. A target before
// the start leaves the position as it is. -1 when the reopen failed or a read
// failed while finding the length; a read that fails while reading ahead ends
// it as the end of the data does.
int32_t SeekByReading(StreamRecord* record, int32_t offset, int32_t origin);
