/*
 * Edits names in place without changing their length, and stops at the first character that is no
 * separator.
 */
#include "stream_name.h"

#include <strings.h>

#include <cstring>

void NormaliseStreamName(char* name)
{
    char* p = std::strchr(name, ':');
    if (!p) return;
    for (++p; *p == '\\' || *p == '/'; ++p)
        *p = '/';
}

bool HasPrefixIgnoringCase(const char* name, const char* prefix)
{
    return strncasecmp(name, prefix, std::strlen(prefix)) == 0;
}
