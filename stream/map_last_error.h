// Translation of the platform's last error into a driver status.
#pragma once

#include <cstdint>

// The status for the current last error, or defaultStatus when it has none.
int32_t MapLastError(int32_t defaultStatus);
