/* The toolkit's locale library: the form of a display text to show in the
 * user's language. This build knows no other language: every text is shown
 * as it is written. */
#ifndef VAZAROD_H
#define VAZAROD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VAZAROD_API __attribute__((visibility("default")))

/* Every operation takes a null text as the empty text, and never reads or
 * writes beyond the sizes it is given. */

/* Length in bytes of the form to show, without its terminator. */
VAZAROD_API int32_t LocStrLen(const char* text);
/* Fills destination (size bytes, always terminated; untouched when size < 1)
 * with the form to show, cut to fit, and returns the address of that form. */
VAZAROD_API const char* LocStrCopy(char* destination, const char* text, int32_t size);
/* The address of another form of the text, or null when it has none; in both
 * cases *size receives the bytes a buffer needs for the form to show. */
VAZAROD_API const char* LocStrLookup(const char* text, int32_t* size);
/* Fills destination (size bytes, always terminated) from a form LocStrLookup returned. */
VAZAROD_API int32_t LocStrFetch(char* destination, const char* form, int32_t size);

#ifdef __cplusplus
}
#endif

#endif
