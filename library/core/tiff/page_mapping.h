// From a TIFF image to the attributes of a PDA page.
//
// A page header record holds one resolution, as 1200 dots per inch divided by
// a whole divisor from 1 to 99, and positions and sizes in 1/1200 inch within
// five digits. It has no place for Group 3 options or the photometric
// interpretation: a PDA page is min-is-white, and its Group 3 data is 1-D.
// Whatever the record cannot hold exactly is refused, naming the attribute,
// unless lossy storage is asked for, which takes the nearest value and warns.
// Divisors are always ones the driver stores.
#pragma once

#include <string>
#include <vector>

#include "lumpda.hpp"
#include "pda_resolution.h"
#include "tiff_facts.h"

struct PageMapping {
    lumpda::PageAttributes attributes;
    bool keepStoredBytes = false;       // the strip goes in byte for byte; else the page is recoded as Group 4
    std::string refusal;                // why the image cannot become a PDA page; "" when it can
    bool inexact = false;               // the refusal is of a value lossy storage would change
    std::vector<std::string> warnings;  // what lossy storage changed
};

PageMapping MapTiffPage(const TiffFacts& facts, bool lossy);

// True when the stored bytes of such an image are already what a PDA page holds.
bool StoresAsPdaData(const TiffFacts& facts);
