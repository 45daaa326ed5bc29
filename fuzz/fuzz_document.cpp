// libFuzzer entry: arbitrary bytes opened as a PDA document and read.
#include "document_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AbortOnFinding(CheckDocument(data, size));
    return 0;
}
