// A PDA page's one resolution: 1200 dots per inch divided by a whole divisor
// from 1 to 99, the number of 1/1200-inch units per pixel. The driver takes
// and reports it in whole dots per inch and finds the divisor by whole-number
// division, so for a divisor such as 7 it reports 171 dpi, short of the
// page's 1200 / 7; the divisor itself is read from the page header record
// and given to the driver in its divisor tag (page_attributes.h).
#pragma once

#include <cstdint>
#include <string>

#include "lumpda.hpp"

using lumpda::kMaxDivisor;
using lumpda::kMaxUnits;
using lumpda::kUnitsPerInch;

// The divisor the driver keeps for the whole dpi it is given (1 to 1200).
int32_t DivisorOf(int32_t driverDpi);
// The whole dpi to give the driver for a divisor.
int32_t DriverDpiOf(int32_t divisor);
// The divisor whose resolution comes nearest.
int32_t NearestDivisor(double dpi);
// The resolution of a page with the divisor, in dots per inch.
double PageDpiOf(int32_t divisor);
// True when a resolution given as a decimal number is the page's with the
// divisor: 1200 / d comes only rounded, and often as a float (Pillow's, or
// a TIFF rational made from one), so what is as close as a float can carry
// is that resolution, not another.
bool IsPageDpi(double dpi, int32_t divisor);
// A resolution in dots per inch for a message, with digits enough that one
// that IsPageDpi refuses never reads as the page's: "240", "30.76923".
std::string DpiText(double dpi);
// The resolution of a page for which the driver reports the whole dpi. The
// driver reports 12 to 1200 (1200 / 99 to 1200 / 1); 12 stands for 97 to 99
// alike and comes as 99, the nearest divisor a page holds.
lumpda::Resolution ResolutionOfDriverDpi(int32_t driverDpi);
