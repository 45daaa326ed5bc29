// Reading a document held in memory part of the way, as Pillow's plugin
// needs it: the page's attributes from the first bytes alone (so that
// Image.open reads no more than the header), and the data as far as it goes
// (so that a truncated file loads the part that is there).
#pragma once

#include <pybind11/pybind11.h>

// Adds read_attributes_from_memory and read_page_prefix_from_memory to the module.
void BindPartialReading(pybind11::module_& m);
