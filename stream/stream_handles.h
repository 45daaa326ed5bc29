// Stream handles of the default table: positive 32-bit integers that map back
// to their records in constant time. A handle carries its slot's index and a
// generation, so that a closed handle stays refused after its slot is reused.
// Safe to use from several threads; finding a record takes no lock.
#pragma once

#include <cstdint>

#include "lumpda_iofns.h"

struct StreamRecord;

// Gives the record a handle; a negative status when the table is full
// (ERR_IO_FAILURE, too many open streams) or memory runs out (ERR_NO_MEMORY),
// with the last error set. The record stays the caller's.
StreamHandle RegisterStreamRecord(StreamRecord* record);

// The record behind a live handle, or null (0, negative, closed or never given).
StreamRecord* FindStreamRecord(StreamHandle handle);

// Retires the handle; the record is not freed here.
void UnregisterStreamRecord(StreamHandle handle);
