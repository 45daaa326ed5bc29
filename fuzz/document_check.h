// Arbitrary bytes opened as a PDA document and its page read to the end.
//
// Input: the first four bytes choose the buffer sizes of the page reads (each
// picks one size from a table, used in turn); the rest is the document. The
// check holds the driver to this: every refusal is a status, a read never
// delivers more than the document holds, never goes on without end, delivers
// the same bytes whatever the buffer sizes, and nothing reading does changes
// the document or leaves a stream open.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"

constexpr size_t kDocumentCheckPrefix = 4;

Finding CheckDocument(const uint8_t* data, size_t size);
