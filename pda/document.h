// The record scan that finds the page header record of an opened document.
#pragma once

#include <cstdint>

#include "instance.h"

// Reads the records from the stream's current position up to the page header
// record, passing over skipped records and their data; fills the instance's
// header, headerPos and dataStart and leaves the engine's position at dataStart.
// Clears isNew. On any failure the document is closed and the status
// recorded and returned.
int32_t PdaScanDocument(PdaInstanceRecord& instance);
