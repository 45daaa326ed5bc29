/*
 * Fills the driver's entry table through LumIFSetup on first use, in a static that C++ initialises
 * once even when threads race, and turns status numbers into names for messages.
 */
#include "driver_table.h"

#include "lumpda_status.h"
#include "ruredori.h"

const LumPdaEntryTable& Driver()
{
    static const LumPdaEntryTable table = [] {
        LumPdaEntryTable filled{};
        int32_t setupValue = 0;
        LumIFSetup(&setupValue, &filled);
        return filled;
    }();
    return table;
}

namespace {

const char* TagLibraryStatusName(int32_t status)
{
    switch (status) {
    case RU_ERR_NO_MEMORY: return "RU_ERR_NO_MEMORY";
    case RU_ERR_NO_TAG: return "RU_ERR_NO_TAG";
    case RU_ERR_BAD_TYPE: return "RU_ERR_BAD_TYPE";
    case RU_ERR_RANGE: return "RU_ERR_RANGE";
    case RU_ERR_DUPLICATE: return "RU_ERR_DUPLICATE";
    case RU_ERR_BAD_ARGUMENT: return "RU_ERR_BAD_ARGUMENT";
    default: return nullptr;
    }
}

} // namespace

std::string StatusText(int32_t status)
{
    // The driver's names come first; a number in neither list, say 7, reads "status 7".
    if (const char* name = LumStatusName(status)) return name;
    if (const char* name = TagLibraryStatusName(status)) return name;
    return "status " + std::to_string(status);
}
