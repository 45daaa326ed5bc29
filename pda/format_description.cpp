// The format queries until the format description is in place: no format is
// listed and the name queries refuse with a status.
#include "lumpda.h"

extern "C" {
int32_t LumPdaGetName(char* text) { text[0] = '\0'; return ERR_NOT_SUPPORTED; }
int32_t LumPdaGetFormatCount(int32_t, int32_t, uint16_t* out) { if (out) *out = 0; return 0; }
int32_t LumPdaGetFormatName(int32_t, int32_t, int32_t, char* text, int32_t* out)
{
    if (out) *out = 0;
    if (text) text[0] = '\0';
    return ERR_NOT_SUPPORTED;
}
}
