// libFuzzer entry: arbitrary bytes converted by pdatool from-tiff.
#include "from_tiff_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AbortOnFinding(CheckFromTiff(data, size));
    return 0;
}
