// Bringing the document's page header record up to date with the instance's header.
#pragma once

#include <cstdint>

#include "instance.h"

// Rewrites the page header record at headerPos from the instance's header so
// that the document reads back with the new values and the same data: over a
// record of 26 bytes or more in a layout of exactly its length, over a
// shorter one by moving the rest of the document up. Returns 0, the status of
// PdaCheckPageHeader (nothing written), or a stream status.
int32_t PdaRewritePageHeader(PdaInstanceRecord& instance);
