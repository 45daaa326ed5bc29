// libFuzzer entry: a page written with arbitrary attributes and read back.
#include "tag_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AbortOnFinding(CheckPageTags(data, size));
    return 0;
}
