// The library's batch conversions for lumpda.batch: planning a tree's jobs,
// and converting one job on a worker with the GIL released.
#pragma once

#include <pybind11/pybind11.h>

// Adds plan_conversions and convert to the module.
void BindBatchConversions(pybind11::module_& m);
