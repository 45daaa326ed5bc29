/*
 * Writes a generated page through the driver, compares the file with the expected layout, then
 * reads it back and compares the bytes. The first step that fails ends the check and supplies the
 * returned text.
 */
#include "driver_check.h"

#include <fstream>
#include <iterator>

#include "page_bytes.h"
#include "pda_layout.h"

namespace {
// Two full chunks and a short one, handed over in two calls.
constexpr size_t kCheckBytes = 5000;
// 5000 bytes at 3000 a call makes the host write 3000, then 2000.
constexpr size_t kCheckHostBuffer = 3000;

std::vector<uint8_t> FileBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, which the caller sees as a layout
    // difference.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string StatusText(const char* step, int32_t status)
{
    return std::string(step) + " failed with " + LumStatusName(status);
}
} // namespace

std::string DriverFault(const DriverHost& host, const std::string& folder)
{
    const std::vector<uint8_t> page = MakePageBytes(kCheckBytes);
    const std::string driverFile = folder + "/check-driver.pda";
    if (int32_t status = host.WritePage(driverFile.c_str(), page.data(), page.size(), kCheckHostBuffer))
        return StatusText("page write", status);
    if (FileBytes(driverFile) != pda_layout::PdaFileBytes(page.data(), page.size(), kCheckHostBuffer))
        return "the driver's file differs from the format's layout";
    std::vector<uint8_t> buffer(kCheckHostBuffer), readBack;
    // The host appends each piece to readBack, so the comparison below covers length as well as
    // content.
    if (int32_t status = host.ReadPage(driverFile.c_str(), buffer.data(), buffer.size(), &readBack))
        return StatusText("page read", status);
    if (readBack != page) return "the page read back differs from the page written";
    return {};
}
