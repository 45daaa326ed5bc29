// A page's attributes through its tag list, both ways.
#pragma once

#include <cstdint>
#include <vector>

#include "lumpda.h"
#include "lumpda.hpp"

// Reads the attributes the driver gives a page; the tag library's status.
// The divisor is the one the page header record holds where `head`, the
// first bytes of the document, shows it, else the one the driver's whole
// dots per inch stand for.
int32_t ReadPageAttributes(TagList tags, const std::vector<uint8_t>& head, lumpda::PageAttributes& attributes);
// Sets the attributes on a page open for writing; the tag library's status.
int32_t WritePageAttributes(TagList tags, const lumpda::PageAttributes& attributes);
