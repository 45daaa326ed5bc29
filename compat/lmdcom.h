// The check that the tag library loaded in this process is recent enough for
// the driver, with the process-wide record of its version.
#pragma once

#include <cstdint>

// 0 when the loaded tag library is the required version or newer, or its
// version cannot be read at all; ERR_TAG_LIBRARY_VERSION after warning the user
// (the warning names displayName) when it is older or has no version.
int32_t CheckTagLibraryVersion(int16_t requiredMajor, int16_t requiredMinor, const char* displayName);

// Probes the loaded tag library's version unless that was done before; the
// probe runs once per process, also when threads ask at the same time.
void EnsureTagLibraryVersion();

// Reads the loaded tag library's version into the process-wide record.
void ProbeTagLibraryVersion();
