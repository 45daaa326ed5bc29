#include "pda_resolution.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

int32_t DivisorOf(int32_t driverDpi) { return kUnitsPerInch / driverDpi; }

int32_t DriverDpiOf(int32_t divisor) { return kUnitsPerInch / divisor; }

double PageDpiOf(int32_t divisor) { return static_cast<double>(kUnitsPerInch) / divisor; }

lumpda::Resolution ResolutionOfDriverDpi(int32_t driverDpi)
{
    return lumpda::Divisor(std::clamp(DivisorOf(std::clamp(driverDpi, 1, kUnitsPerInch)), 1, kMaxDivisor));
}

int32_t NearestDivisor(double dpi)
{
    int32_t best = 1;
    for (int32_t d = 2; d <= kMaxDivisor; ++d)
        if (std::fabs(PageDpiOf(d) - dpi) < std::fabs(PageDpiOf(best) - dpi)) best = d;
    return best;
}

namespace lumpda {

namespace {

// A resolution given as a decimal number is 1200 / d when it comes this close
// (relative): the rounding of a division, not a different resolution.
constexpr double kExactTolerance = 1e-9;

std::string DpiText(double dpi)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", dpi);
    return text;
}

} // namespace

Resolution Divisor(int32_t divisor)
{
    if (divisor < 1 || divisor > kMaxDivisor)
        throw Error(ERR_INVALID_PARAMETER, "", "cannot take a resolution divisor of " + std::to_string(divisor),
                    "it runs from 1 to 99 (1200 to 12.12 dpi)");
    return Resolution(divisor);
}

Resolution Dpi(double dpi, Fit fit)
{
    if (!std::isfinite(dpi) || dpi <= 0)
        throw Error(ERR_INVALID_PARAMETER, "", "cannot take a resolution of " + DpiText(dpi) + " dpi",
                    "a resolution is above 0");
    int32_t nearest = NearestDivisor(dpi);
    if (fit == Fit::Nearest || std::fabs(PageDpiOf(nearest) - dpi) <= dpi * kExactTolerance) return Divisor(nearest);
    throw Error(ERR_INVALID_PARAMETER, "", "cannot store a resolution of " + DpiText(dpi) + " dpi",
                "a page holds 1200 / d dpi for a whole d up to 99: the nearest is " + DpiText(PageDpiOf(nearest)) + " dpi");
}

} // namespace lumpda
