/*
 * Converts between a dpi and a divisor of kUnitsPerInch by dividing; DriverKeeps tells whether a
 * divisor survives the trip through DriverDpiOf and back.
 */
#include "pda_resolution.h"

int32_t DivisorOf(int32_t driverDpi) { return kUnitsPerInch / driverDpi; }

int32_t DriverDpiOf(int32_t divisor) { return kUnitsPerInch / divisor; }

bool DriverKeeps(int32_t divisor) { return DivisorOf(DriverDpiOf(divisor)) == divisor; }

double PageDpiOf(int32_t divisor) { return static_cast<double>(kUnitsPerInch) / divisor; }

double PageDpi(int32_t driverDpi)
{
    // Values outside 1 to kUnitsPerInch come back unchanged, which keeps both divisions from
    // meeting a zero.
    if (driverDpi < 1 || driverDpi > kUnitsPerInch) return driverDpi;
    return PageDpiOf(DivisorOf(driverDpi));
}
