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

namespace {

// Relative: a float carries 1200 / d to about 6e-8, a TIFF rational made
// from one (as writers make them) to about 1e-6; the closest two resolutions
// a page holds, 1200 / 98 and 1200 / 99, lie 1e-2 apart.
constexpr double kPageDpiTolerance = 1e-5;
// Seven significant digits tell apart any two resolutions kPageDpiTolerance apart.
constexpr const char* kDpiFormat = "%.7g";

} // namespace

bool IsPageDpi(double dpi, int32_t divisor) { return std::fabs(PageDpiOf(divisor) - dpi) <= dpi * kPageDpiTolerance; }

std::string DpiText(double dpi)
{
    char text[32];
    std::snprintf(text, sizeof text, kDpiFormat, dpi);
    return text;
}

int32_t NearestDivisor(double dpi)
{
    int32_t best = 1;
    for (int32_t d = 2; d <= kMaxDivisor; ++d)
        if (std::fabs(PageDpiOf(d) - dpi) < std::fabs(PageDpiOf(best) - dpi)) best = d;
    return best;
}

namespace {

// "240 dpi", or "30.76923 dpi (1200 / 39)" where the number is rounded.
std::string NearestText(int32_t divisor)
{
    std::string text = DpiText(PageDpiOf(divisor)) + " dpi";
    if (kUnitsPerInch % divisor != 0) text += " (1200 / " + std::to_string(divisor) + ")";
    return text;
}

} // namespace

namespace lumpda {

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
    if (fit == Fit::Nearest || IsPageDpi(dpi, nearest)) return Divisor(nearest);
    throw Error(ERR_INVALID_PARAMETER, "", "cannot store a resolution of " + DpiText(dpi) + " dpi",
                "a page holds 1200 / d dpi for a whole d up to 99: the nearest is " + NearestText(nearest));
}

} // namespace lumpda
