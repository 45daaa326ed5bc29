// A check, before anything is measured, that the driver round-trips a page
// and writes the bytes of the format's layout (pda_layout.h); benchmarks of a
// driver that does not work are skipped with the reason instead of timing failures.
#pragma once

#include <string>

#include "driver_host.h"

// Empty when the driver works; otherwise what went wrong. Uses files in folder.
std::string DriverFault(const DriverHost& host, const std::string& folder);
