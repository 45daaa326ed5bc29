// The driver as pdatool reaches it: through the entry table that LumIFSetup
// fills, the way a host toolkit does, and nothing else of the driver.
#pragma once

#include <string>

#include "lumpda.h"

// The entry table, filled once on first use.
const LumPdaEntryTable& Driver();

// A status as people read it: "ERR_SHORT_READ" for a driver status, the tag
// library's name for one of its own, else "status N".
std::string StatusText(int32_t status);
