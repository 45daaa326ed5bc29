// Format tables: not in place yet; no format is counted or named.
#include "ruredori.h"

extern "C" {
int32_t FormatTableCount(int32_t, int32_t, uint16_t* out, int32_t, const RuFormatWord*)
{
    if (out) *out = 0;
    return 0;
}
int32_t FormatTableName(int32_t, int32_t, int32_t, char* text, int32_t* out, int32_t, const RuFormatWord*,
                        RuDefaultTagsFn)
{
    if (text) text[0] = '\0';
    if (out) *out = 0;
    return RU_ERR_BAD_ARGUMENT;
}
}
